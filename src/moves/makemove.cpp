// Making and taking back moves and null moves, with the legality test of the
// mover's king and the check flag of the side that comes to move.
#include <cstddef>

#include "move.h"

namespace {

// The bits a square sets in the empty set and in the three rotated boards,
// in the order of those four fields in the record, so that one move's
// occupancy change is a single 32-byte exclusive-or.
struct alignas(32) OccupancyBits {
    Bitboard empty;
    Bitboard file;
    Bitboard antidiagonal;
    Bitboard diagonal;
};
static_assert(offsetof(Position, occupied_by_file) == offsetof(Position, empty) + 8 &&
              offsetof(Position, occupied_by_antidiagonal) == offsetof(Position, empty) + 16 &&
              offsetof(Position, occupied_by_diagonal) == offsetof(Position, empty) + 24);

// Builds the occupancy bits of every square from the mapping tables.
constexpr auto build_occupancy_bits() {
    struct Table {
        OccupancyBits bits[64];
    } table{};
    for (int s = 0; s < 64; ++s)
        table.bits[s] = {square_bit(s), square_bit(ROTATE_FILE.value[s]), square_bit(ROTATE_ANTIDIAGONAL.value[s]),
                         square_bit(ROTATE_DIAGONAL.value[s])};
    return table;
}
constexpr auto OCCUPANCY_BITS = build_occupancy_bits();

// The union of two squares' occupancy bits.
[[gnu::always_inline]] inline OccupancyBits occupancy_union(const OccupancyBits& a, const OccupancyBits& b) {
    return {a.empty | b.empty, a.file | b.file, a.antidiagonal | b.antidiagonal, a.diagonal | b.diagonal};
}

// Toggles the given bits in the empty set and the three rotated boards.
[[gnu::always_inline]] inline void toggle_occupancy(Position* position, const OccupancyBits& bits) {
    position->empty ^= bits.empty;
    position->occupied_by_file ^= bits.file;
    position->occupied_by_antidiagonal ^= bits.antidiagonal;
    position->occupied_by_diagonal ^= bits.diagonal;
}

// Puts c on the empty square s (with or without its key term).
template <bool KEY>
inline void add_piece(Position* position, int c, Square s) {
    const Bitboard bit = square_bit(s);
    position->pieces[c & 1] ^= bit;
    position->pieces[c] ^= bit;
    toggle_occupancy(position, OCCUPANCY_BITS.bits[s]);
    if constexpr (KEY) position->key ^= PIECE_KEYS[c][s];
    position->board[s] = c;
    position->material[c & 1] += PIECE_VALUE[c];
    position->piece_count[c & 1] += 1;
    position->pst_opening += PST[c][s].opening;
    position->pst_endgame += PST[c][s].endgame;
}

// Takes c off the square s (with or without its key term).
template <bool KEY>
inline void remove_piece(Position* position, int c, Square s) {
    const Bitboard bit = square_bit(s);
    position->pieces[c & 1] ^= bit;
    position->pieces[c] ^= bit;
    toggle_occupancy(position, OCCUPANCY_BITS.bits[s]);
    if constexpr (KEY) position->key ^= PIECE_KEYS[c][s];
    position->board[s] = NO_PIECE;
    position->material[c & 1] -= PIECE_VALUE[c];
    position->piece_count[c & 1] -= 1;
    position->pst_opening -= PST[c][s].opening;
    position->pst_endgame -= PST[c][s].endgame;
}

// Moves c from `from` to the empty square `to` (with or without its key terms).
template <bool KEY>
inline void move_piece(Position* position, int c, Square from, Square to) {
    const Bitboard bits = square_bit(from) | square_bit(to);
    position->pieces[c & 1] ^= bits;
    position->pieces[c] ^= bits;
    toggle_occupancy(position, occupancy_union(OCCUPANCY_BITS.bits[from], OCCUPANCY_BITS.bits[to]));
    if constexpr (KEY) position->key ^= PIECE_KEYS[c][from] ^ PIECE_KEYS[c][to];
    position->board[from] = NO_PIECE;
    position->board[to] = c;
    position->pst_opening += PST[c][to].opening - PST[c][from].opening;
    position->pst_endgame += PST[c][to].endgame - PST[c][from].endgame;
}

// Replaces piece `was` on s by piece `now` of the same colour.
template <bool KEY>
inline void replace_piece(Position* position, int was, int now, Square s) {
    const Bitboard bit = square_bit(s);
    position->pieces[was] ^= bit;
    position->pieces[now] ^= bit;
    if constexpr (KEY) position->key ^= PIECE_KEYS[was][s] ^ PIECE_KEYS[now][s];
    position->board[s] = now;
    position->material[now & 1] += PIECE_VALUE[now] - PIECE_VALUE[was];
    position->pst_opening += PST[now][s].opening - PST[was][s].opening;
    position->pst_endgame += PST[now][s].endgame - PST[was][s].endgame;
}

// Moves p from `from` to `to` and takes the piece c standing on `to` (0 for
// none) off, as one pass over every set, the mailbox and the sums: the
// placement change every plain move shares. With `UNDO` it takes that change
// back. Key terms are left to the caller.
template <bool UNDO>
[[gnu::always_inline]] inline void shift_pieces(Position* position, int p, int c, Square from, Square to) {
    const Bitboard from_bit = square_bit(from), to_bit = square_bit(to);
    const OccupancyBits& a = OCCUPANCY_BITS.bits[from];
    const OccupancyBits& b = OCCUPANCY_BITS.bits[to];
    const int sign = UNDO ? -1 : 1;
    position->pieces[p] ^= from_bit | to_bit;
    position->pieces[p & 1] ^= from_bit | to_bit;
    position->board[from] = UNDO ? p : NO_PIECE;
    position->board[to] = UNDO ? c : p;
    position->pst_opening += sign * (PST[p][to].opening - PST[p][from].opening);
    position->pst_endgame += sign * (PST[p][to].endgame - PST[p][from].endgame);
    if (c) {
        // `to` stays occupied: only the origin changes the occupancies.
        position->pieces[c] ^= to_bit;
        position->pieces[c & 1] ^= to_bit;
        toggle_occupancy(position, a);
        position->material[c & 1] -= sign * PIECE_VALUE[c];
        position->piece_count[c & 1] -= sign;
        position->pst_opening -= sign * PST[c][to].opening;
        position->pst_endgame -= sign * PST[c][to].endgame;
    } else {
        toggle_occupancy(position, occupancy_union(a, b));
    }
}

// Whether a slider of colour `by` attacks k along a line through one of the
// `touched` squares. A line is looked up only when such a slider stands on it.
[[gnu::always_inline]] inline bool lines_attacked(const Position* position, Square k, int by, Bitboard touched) {
    if (!(QUEEN_RAYS[k] & touched)) return false;
    const Bitboard rook_rays = ROOK_RAYS[k] & touched ? ROOK_RAYS[k] : 0;
    const Bitboard bishop_rays = BISHOP_RAYS[k] & touched ? BISHOP_RAYS[k] : 0;
    const Bitboard rooks = (position->pieces[WHITE_ROOK + by] | position->pieces[WHITE_QUEEN + by]) & rook_rays;
    const Bitboard bishops = (position->pieces[WHITE_BISHOP + by] | position->pieces[WHITE_QUEEN + by]) & bishop_rays;
    if (rooks && (attacks_rook(position, k) & rooks)) return true;
    return bishops && (attacks_bishop(position, k) & bishops);
}

// Whether a knight or pawn of colour `by` attacks k.
[[gnu::always_inline]] inline bool leapers_attack(const Position* position, Square k, int by) {
    return (KNIGHT_ATTACKS[k] & position->pieces[WHITE_KNIGHT + by]) ||
           (PAWN_ATTACKS[by ^ 1][k] & position->pieces[WHITE_PAWN + by]);
}

// Whether the king of the side that has just moved stands attacked. Unless
// that king moved, was in check or a piece left the board beside the moved
// one, only a line through the vacated origin can have opened onto it.
[[gnu::always_inline]] inline bool mover_king_attacked(const Position* position, Square from, bool full_test) {
    const int by = position->side;
    const Square k = bitboard_first(position->pieces[WHITE_KING + (by ^ 1)]);
    if (!full_test) return lines_attacked(position, k, by, square_bit(from));
    return lines_attacked(position, k, by, ~Bitboard(0)) || leapers_attack(position, k, by) ||
           (KING_ATTACKS[k] & position->pieces[WHITE_KING + by]);
}

// Whether the side now to move is in check. Its king was not attacked
// before the move, so only a knight or pawn, or a line through the origin or
// the destination, can attack it now (any line after castling or en passant).
[[gnu::always_inline]] inline bool side_in_check(const Position* position, Square from, Square to, bool full_test) {
    const int side = position->side, by = side ^ 1;
    const Square k = bitboard_first(position->pieces[WHITE_KING + side]);
    const Bitboard touched = full_test ? ~Bitboard(0) : square_bit(from) | square_bit(to);
    return leapers_attack(position, k, by) || lines_attacked(position, k, by, touched);
}

// No squares: the checks a piece other than a knight or pawn gives by landing.
constexpr Bitboard NO_ATTACKS[64] = {};

// For each moving piece code, the table of squares from which that piece, if
// it is a knight or a pawn, attacks a king standing on the indexed square.
const Bitboard* const LEAPER_CHECKS[14] = {
    NO_ATTACKS, NO_ATTACKS, PAWN_ATTACKS[BLACK], PAWN_ATTACKS[WHITE], KNIGHT_ATTACKS, KNIGHT_ATTACKS, NO_ATTACKS,
    NO_ATTACKS, NO_ATTACKS, NO_ATTACKS,          NO_ATTACKS,          NO_ATTACKS,     NO_ATTACKS,     NO_ATTACKS,
};

// Whether a plain move of p from `from` to `to` checks the side now to move.
// That king was not attacked before, so only a knight or pawn landing next to
// it, or a line through the origin or the destination, can attack it now.
[[gnu::always_inline]] inline bool plain_move_checks(const Position* position, int p, Square from, Square to) {
    const int side = position->side;
    const Square k = bitboard_first(position->pieces[WHITE_KING + side]);
    const Bitboard to_bit = square_bit(to);
    return (LEAPER_CHECKS[p][k] & to_bit) || lines_attacked(position, k, side ^ 1, square_bit(from) | to_bit);
}

// The en-passant target a plain move of p sets: the square a double push
// passes over, else none.
[[gnu::always_inline]] inline Square plain_move_ep(int p, Square from, Square to) {
    return (p >> 1) == PAWN && (from ^ to) == 16 ? (from + to) >> 1 : 0;
}

// The key change of a plain move of p from `from` to `to` taking c (0 for
// none) and setting the en-passant target ep, read before the move.
[[gnu::always_inline]] inline uint64_t plain_move_key_change(const Position* position, int p, int c, Square from,
                                                             Square to, Square ep) {
    return uint64_t(position->ep_square) ^ uint64_t(ep) ^ SIDE_KEY ^ PIECE_KEYS[p][from] ^ PIECE_KEYS[p][to] ^
           (PIECE_KEYS[c][to] & (uint64_t(0) - uint64_t(c != 0)));
}

// Saves the state a move cannot restore by itself into the history at ply i.
[[gnu::always_inline]] inline void save_history(Position* position, int i, int captured) {
    position->captured_history[i] = captured;
    position->castling_history[i] = position->castling;
    position->ep_history[i] = position->ep_square;
    position->check_history[i] = position->in_check;
    position->key_history[i] = position->key;
}

// Copies the saved state of ply i back.
[[gnu::always_inline]] inline void restore_history(Position* position, int i) {
    position->castling = position->castling_history[i];
    position->key = position->key_history[i];
    position->ep_square = position->ep_history[i];
    position->in_check = position->check_history[i];
}

// Whether m, moving p and landing on c, is a promotion, a castling (both
// marked in the promotion field) or an en-passant capture.
[[gnu::always_inline]] inline bool move_is_special(Move m, int p, int c) {
    const int d = move_to(m) - move_from(m);
    return move_promotion(m) || ((p >> 1) == PAWN && (d & 1) && !c);
}

// Takes the king and the rook of a castling from their squares to their
// destinations (UNDO: back); the four squares may overlap in any way.
template <bool UNDO>
inline void castle_pieces(Position* position, int us, Square king_from, Square rook_from, int index) {
    const Square king_to = castle_king_to(index), rook_to = castle_rook_to(index);
    const int rook = WHITE_ROOK + us;
    remove_piece<!UNDO>(position, rook, UNDO ? rook_to : rook_from);
    if (king_from != king_to)
        move_piece<!UNDO>(position, WHITE_KING + us, UNDO ? king_to : king_from, UNDO ? king_from : king_to);
    add_piece<!UNDO>(position, rook, UNDO ? rook_from : rook_to);
}

// Makes a promotion, an en-passant capture or a castling; 1 when legal.
[[gnu::noinline]] int make_special(Position* position, Move m) {
    const Square from = move_from(m), to = move_to(m);
    const int p = position->board[from];
    const int us = position->side;
    const int i = position->ply;
    const bool castle = move_is_castling(m);
    const int promotion = castle ? 0 : move_promotion(m);
    const bool en_passant = !promotion && !castle;
    // A castling's destination holds the king's own rook, not a capture.
    const int c = castle ? NO_PIECE : position->board[to];

    // The squares a castling king stands on, crosses and reaches are tested
    // on the board before the move; a line the castling rook opens onto the
    // king's destination is found by the test after the move.
    if (castle && !move_castle_path_safe(position, move_castling_index(m))) return 0;

    save_history(position, i, c);
    position->key ^= uint64_t(position->ep_square) ^ SIDE_KEY;
    position->ep_square = 0;
    if (castle) {
        castle_pieces<false>(position, us, from, to, move_castling_index(m));
    } else {
        if (c) remove_piece<true>(position, c, to);
        move_piece<true>(position, p, from, to);
    }
    position->castling &= position->castling_keep[from] & position->castling_keep[to];
    position->fifty[i + 1] = castle ? position->fifty[i] + 1 : 0;
    if (promotion) {
        replace_piece<true>(position, p, promotion, to);
    } else if (en_passant) {
        remove_piece<true>(position, p ^ 1, us == WHITE ? to - 8 : to + 8);
    }
    position->side = us ^ 1;
    position->xside = us;
    position->ply = i + 1;
    position->move_history[i] = m;

    if (mover_king_attacked(position, from, position->in_check || castle || en_passant)) {
        move_unmake(position);
        return 0;
    }
    position->in_check = side_in_check(position, from, to, !promotion);
    return 1;
}

// Takes back a promotion, an en-passant capture or a castling made at ply i
// by `us`.
[[gnu::noinline]] void unmake_special(Position* position, Move m, int i, int us) {
    const Square from = move_from(m), to = move_to(m);
    if (move_is_castling(m)) {
        castle_pieces<true>(position, us, from, to, move_castling_index(m));
        return;
    }
    const int c = position->captured_history[i];
    const int q = position->board[to];
    if (move_promotion(m)) {
        remove_piece<false>(position, q, to);
        add_piece<false>(position, WHITE_PAWN + us, from);
    } else {
        move_piece<false>(position, q, to, from);
    }
    if (c) {
        add_piece<false>(position, c, to);
    } else if ((q >> 1) == PAWN) {
        add_piece<false>(position, q ^ 1, us == WHITE ? to - 8 : to + 8);
    }
}

}  // namespace

// Tests the king's squares of the castling against the opponent's sliders
// one by one and against its knights, pawns and king all at once.
int move_castle_path_safe(const Position* position, int castling) {
    const int by = (castling >> 1) ^ 1;
    Bitboard knights = 0, pawns = 0, kings = 0;
    for (Bitboard path = position->castling_safe[castling]; path;) {
        const Square s = bitboard_pop_first(path);
        if (lines_attacked(position, s, by, ~Bitboard(0))) return 0;
        knights |= KNIGHT_ATTACKS[s];
        pawns |= PAWN_ATTACKS[by ^ 1][s];
        kings |= KING_ATTACKS[s];
    }
    return !((knights & position->pieces[WHITE_KNIGHT + by]) | (pawns & position->pieces[WHITE_PAWN + by]) |
             (kings & position->pieces[WHITE_KING + by]));
}

// Makes a plain move on the fast path; promotions, en passant and castling
// take the special path.
int move_make(Position* position, Move m) {
    const Square from = move_from(m), to = move_to(m);
    const int p = position->board[from];
    const int c = position->board[to];
    if (move_is_special(m, p, c)) [[unlikely]]
        return make_special(position, m);

    const int us = position->side;
    const int i = position->ply;
    const bool pawn = (p >> 1) == PAWN;
    save_history(position, i, c);

    shift_pieces<false>(position, p, c, from, to);
    if (const int keep = position->castling_keep[from] & position->castling_keep[to]; keep != 15)
        position->castling &= keep;
    position->fifty[i + 1] = pawn || c ? 0 : position->fifty[i] + 1;

    // The old en-passant target lapses; a double push sets a new one.
    const Square ep = plain_move_ep(p, from, to);
    position->key ^= plain_move_key_change(position, p, c, from, to, ep);
    position->ep_square = ep;
    position->side = us ^ 1;
    position->xside = us;
    position->ply = i + 1;
    position->move_history[i] = m;

    // A king move or a check evasion may leave the king attacked along any
    // line; otherwise only the origin's line can have opened.
    if (mover_king_attacked(position, from, position->in_check || (p >> 1) == KING)) {
        move_unmake(position);
        return 0;
    }
    position->in_check = plain_move_checks(position, p, from, to);
    return 1;
}

// Repeats the key change of the plain path of move_make without the move.
uint64_t move_key_after(const Position* position, Move m) {
    const Square from = move_from(m), to = move_to(m);
    const int p = position->board[from];
    const int c = position->board[to];
    return position->key ^ plain_move_key_change(position, p, c, from, to, plain_move_ep(p, from, to));
}

// Takes the last move back from the history.
Move move_unmake(Position* position) {
    const int us = position->xside;
    const int i = position->ply - 1;
    const Move m = position->move_history[i];
    const Square from = move_from(m), to = move_to(m);
    const int c = position->captured_history[i];
    const int q = position->board[to];

    if (move_is_special(m, q, c)) [[unlikely]] {
        unmake_special(position, m, i, us);
    } else {
        shift_pieces<true>(position, q, c, from, to);
    }
    position->side = us;
    position->xside = us ^ 1;
    position->ply = i;
    restore_history(position, i);
    return m;
}

// Passes the move: the side, the en-passant target and the key change.
void move_make_null(Position* position) {
    const int i = position->ply;
    position->key_history[i] = position->key;
    position->side ^= 1;
    position->xside ^= 1;
    position->ply = i + 1;
    position->key ^= uint64_t(position->ep_square);
    position->ep_history[i] = position->ep_square;
    position->ep_square = 0;
    position->move_history[i] = MOVE_NULL;
    position->castling_history[i] = position->castling;
    position->key ^= SIDE_KEY;
    // The new ply starts a fresh half-move count: no repetition is looked
    // for across a null move.
    position->fifty[i + 1] = 0;
}

// Takes the pass back from the history.
void move_unmake_null(Position* position) {
    const int i = --position->ply;
    position->side ^= 1;
    position->xside ^= 1;
    position->ep_square = position->ep_history[i];
    position->castling = position->castling_history[i];
    position->key = position->key_history[i];
}
