// Pseudo-legal move generation: captures and promotions with their ordering
// scores, the quiet moves scored by the history table, and the exact
// pseudo-legality test for moves read from the hash table.
#include "move.h"

namespace {

// Squares of the colour's pawn rank before promotion, and of its double-push
// destinations.
constexpr Bitboard SEVENTH_RANK[2] = {RANK_MASK[6], RANK_MASK[1]};
constexpr Bitboard LAST_RANK[2] = {RANK_MASK[7], RANK_MASK[0]};
constexpr Bitboard DOUBLE_PUSH_RANK[2] = {RANK_MASK[3], RANK_MASK[4]};

// Whether the castling of that index may be listed: its right is there and
// the squares its king and rook pass are empty.
inline bool castling_open(const Position* position, int index) {
    return (position->castling & (1 << index)) && !(position->castling_empty[index] & ~position->empty);
}

// Shifts a set one pawn step forward for the colour (8 = push, 9 and 7 =
// the white-sense captures towards the h- and a-file).
template <int US>
constexpr Bitboard pawn_forward(Bitboard b, int step) {
    return US == WHITE ? b << step : b >> step;
}

// Appends one move and its score.
inline void list_add(Move* moves, int32_t* scores, int& n, Move m, int32_t score) {
    moves[n] = m;
    scores[n] = score;
    ++n;
}

// Appends the four promotions from -> to (queen, rook, bishop, knight), each
// scored base plus the promoted piece's value.
template <int US>
inline void list_add_promotions(Move* moves, int32_t* scores, int& n, Square from, Square to, int32_t base) {
    list_add(moves, scores, n, move_new(from, to, WHITE_QUEEN + US), base + PIECE_VALUE[WHITE_QUEEN]);
    list_add(moves, scores, n, move_new(from, to, WHITE_ROOK + US), base + PIECE_VALUE[WHITE_ROOK]);
    list_add(moves, scores, n, move_new(from, to, WHITE_BISHOP + US), base + PIECE_VALUE[WHITE_BISHOP]);
    list_add(moves, scores, n, move_new(from, to, WHITE_KNIGHT + US), base + PIECE_VALUE[WHITE_KNIGHT]);
}

// Pawn captures along one diagonal: `step` is the square distance in the
// mover's forward sense, `from_offset` the origin relative to the destination.
template <int US>
inline void generate_pawn_captures(const Position* position, Move* moves, int32_t* scores, int& n, Bitboard targets,
                                   int from_offset) {
    const int* board = position->board;
    // The last rank holds the highest squares for White and the lowest for
    // Black, so walking the two parts in this order keeps the increasing order.
    Bitboard promoting = targets & LAST_RANK[US];
    Bitboard plain = targets & ~LAST_RANK[US];
    if (US == BLACK)
        while (promoting) {
            Square to = bitboard_pop_first(promoting);
            list_add_promotions<US>(moves, scores, n, to + from_offset, to, PIECE_VALUE[board[to]]);
        }
    while (plain) {
        Square to = bitboard_pop_first(plain);
        list_add(moves, scores, n, move_new(to + from_offset, to), PIECE_VALUE[board[to]] - PIECE_VALUE[WHITE_PAWN]);
    }
    if (US == WHITE)
        while (promoting) {
            Square to = bitboard_pop_first(promoting);
            list_add_promotions<US>(moves, scores, n, to + from_offset, to, PIECE_VALUE[board[to]]);
        }
}

// Captures of one piece from `from` onto the squares of `targets`.
inline void generate_piece_captures(const Position* position, Move* moves, int32_t* scores, int& n, Square from,
                                    Bitboard targets, int32_t attacker) {
    while (targets) {
        Square to = bitboard_pop_first(targets);
        list_add(moves, scores, n, move_new(from, to), PIECE_VALUE[position->board[to]] - attacker);
    }
}

// Captures and promotions in generation order; returns the count.
template <int US>
int generate_captures(const Position* position, Move* moves, int32_t* scores) {
    constexpr int THEM = US ^ 1;
    const Bitboard enemy = position->pieces[THEM];
    const Bitboard empty = position->empty;
    const Bitboard pawns = position->pieces[WHITE_PAWN + US];
    int n = 0;

    // Pushes onto the last rank.
    Bitboard pushes = pawn_forward<US>(pawns & SEVENTH_RANK[US], 8) & empty;
    while (pushes) {
        Square to = bitboard_pop_first(pushes);
        list_add_promotions<US>(moves, scores, n, US == WHITE ? to - 8 : to + 8, to, 0);
    }

    // Captures towards the h-file, then towards the a-file.
    if (US == WHITE) {
        generate_pawn_captures<US>(position, moves, scores, n, ((pawns & ~FILE_H_MASK) << 9) & enemy, -9);
        generate_pawn_captures<US>(position, moves, scores, n, ((pawns & ~FILE_A_MASK) << 7) & enemy, -7);
    } else {
        generate_pawn_captures<US>(position, moves, scores, n, ((pawns & ~FILE_H_MASK) >> 7) & enemy, 7);
        generate_pawn_captures<US>(position, moves, scores, n, ((pawns & ~FILE_A_MASK) >> 9) & enemy, 9);
    }

    // En passant.
    if (position->ep_square) {
        Square ep = position->ep_square;
        Bitboard takers = PAWN_ATTACKS[THEM][ep] & pawns;
        while (takers) list_add(moves, scores, n, move_new(bitboard_pop_first(takers), ep), 0);
    }

    Bitboard pieces = position->pieces[WHITE_KNIGHT + US];
    while (pieces) {
        Square from = bitboard_pop_first(pieces);
        generate_piece_captures(position, moves, scores, n, from, KNIGHT_ATTACKS[from] & enemy,
                                PIECE_VALUE[WHITE_KNIGHT]);
    }
    pieces = position->pieces[WHITE_BISHOP + US];
    while (pieces) {
        Square from = bitboard_pop_first(pieces);
        generate_piece_captures(position, moves, scores, n, from, attacks_bishop(position, from) & enemy,
                                PIECE_VALUE[WHITE_BISHOP]);
    }
    pieces = position->pieces[WHITE_ROOK + US];
    while (pieces) {
        Square from = bitboard_pop_first(pieces);
        generate_piece_captures(position, moves, scores, n, from, attacks_rook(position, from) & enemy,
                                PIECE_VALUE[WHITE_ROOK]);
    }
    pieces = position->pieces[WHITE_QUEEN + US];
    while (pieces) {
        Square from = bitboard_pop_first(pieces);
        generate_piece_captures(position, moves, scores, n, from, attacks_queen(position, from) & enemy,
                                PIECE_VALUE[WHITE_QUEEN]);
    }
    Square king = bitboard_first(position->pieces[WHITE_KING + US]);
    generate_piece_captures(position, moves, scores, n, king, KING_ATTACKS[king] & enemy, PIECE_VALUE[WHITE_KING]);
    return n;
}

// Score of a quiet move: the history counter, or 0 without a table.
template <bool SCORED>
inline int32_t quiet_score(const uint32_t (*history)[64], Square from, Square to) {
    if constexpr (SCORED) return int32_t(history[from][to]);
    else return 0;
}

// Quiet moves of one piece from `from` onto the squares of `targets`.
template <bool SCORED>
inline void generate_piece_quiet(Move* moves, int32_t* scores, int& n, Square from, Bitboard targets,
                                 const uint32_t (*history)[64]) {
    while (targets) {
        Square to = bitboard_pop_first(targets);
        list_add(moves, scores, n, move_new(from, to), quiet_score<SCORED>(history, from, to));
    }
}

// Quiet moves in generation order; returns the count.
template <int US, bool SCORED>
int generate_quiet(const Position* position, Move* moves, int32_t* scores, const uint32_t (*history)[64]) {
    const Bitboard empty = position->empty;
    const Bitboard pawns = position->pieces[WHITE_PAWN + US];
    constexpr int BACK = US == WHITE ? -8 : 8;
    int n = 0;

    // Single pushes short of the last rank, then double pushes.
    Bitboard single = pawn_forward<US>(pawns, 8) & empty;
    Bitboard pushes = single & ~LAST_RANK[US];
    while (pushes) {
        Square to = bitboard_pop_first(pushes);
        list_add(moves, scores, n, move_new(to + BACK, to), quiet_score<SCORED>(history, to + BACK, to));
    }
    Bitboard doubles = pawn_forward<US>(single, 8) & empty & DOUBLE_PUSH_RANK[US];
    while (doubles) {
        Square to = bitboard_pop_first(doubles);
        list_add(moves, scores, n, move_new(to + 2 * BACK, to), quiet_score<SCORED>(history, to + 2 * BACK, to));
    }

    // Castling, king side first, on the rights and the empty squares only.
    if (position->castling & (3 << (2 * US))) {
        for (int index : {castle_index(US, false), castle_index(US, true)})
            if (castling_open(position, index)) {
                Move m = move_castling(position, index);
                list_add(moves, scores, n, m, quiet_score<SCORED>(history, move_from(m), move_history_to(m)));
            }
    }

    Bitboard pieces = position->pieces[WHITE_KNIGHT + US];
    while (pieces) {
        Square from = bitboard_pop_first(pieces);
        generate_piece_quiet<SCORED>(moves, scores, n, from, KNIGHT_ATTACKS[from] & empty, history);
    }
    pieces = position->pieces[WHITE_BISHOP + US];
    while (pieces) {
        Square from = bitboard_pop_first(pieces);
        generate_piece_quiet<SCORED>(moves, scores, n, from, attacks_bishop(position, from) & empty, history);
    }
    pieces = position->pieces[WHITE_ROOK + US];
    while (pieces) {
        Square from = bitboard_pop_first(pieces);
        generate_piece_quiet<SCORED>(moves, scores, n, from, attacks_rook(position, from) & empty, history);
    }
    pieces = position->pieces[WHITE_QUEEN + US];
    while (pieces) {
        Square from = bitboard_pop_first(pieces);
        generate_piece_quiet<SCORED>(moves, scores, n, from, attacks_queen(position, from) & empty, history);
    }
    Square king = bitboard_first(position->pieces[WHITE_KING + US]);
    generate_piece_quiet<SCORED>(moves, scores, n, king, KING_ATTACKS[king] & empty, history);
    return n;
}

// Quiet moves for the side to move, scored or not.
template <bool SCORED>
int generate_quiet_for_side(const Position* position, Move* moves, int32_t* scores, const uint32_t (*history)[64]) {
    return position->side == WHITE ? generate_quiet<WHITE, SCORED>(position, moves, scores, history)
                                   : generate_quiet<BLACK, SCORED>(position, moves, scores, history);
}

}  // namespace

// Fills the list with the captures and promotions of the side to move.
void movegen_captures(const Position* position, MoveList* list) {
    list->count = position->side == WHITE ? generate_captures<WHITE>(position, list->moves, list->scores)
                                          : generate_captures<BLACK>(position, list->moves, list->scores);
    list->sorted_to = 0;
    list->next = 0;
}

// Fills the list with the quiet moves of the side to move.
void movegen_quiet(const Position* position, MoveList* list, const uint32_t (*history)[64]) {
    list->count = history ? generate_quiet_for_side<true>(position, list->moves, list->scores, history)
                          : generate_quiet_for_side<false>(position, list->moves, list->scores, history);
    list->sorted_to = 0;
    list->next = 0;
}

// Fills the list with the captures, then appends the quiet moves' codes.
void movegen_all(const Position* position, MoveList* list) {
    movegen_captures(position, list);
    MoveList quiet;
    movegen_quiet(position, &quiet, nullptr);
    for (int k = 0; k < quiet.count; ++k) list->moves[list->count + k] = quiet.moves[k];
    list->count += quiet.count;
}

// Checks the code against the rules the generators follow for its piece,
// without generating.
bool move_is_pseudo_legal(const Position* position, Move m) {
    const int us = position->side;
    const Square from = move_from(m), to = move_to(m);
    const int promotion = move_promotion(m);
    const int piece = position->board[from];
    const Bitboard to_bit = square_bit(to);
    if (move_is_castling(m)) {
        // The king takes its own rook: the code must be the one of a right
        // the side has, with the squares between empty.
        const int index = move_castling_index(m);
        return (index >> 1) == us && m == move_castling(position, index) && castling_open(position, index);
    }
    if (piece == NO_PIECE || (piece & 1) != us || (position->pieces[us] & to_bit)) return false;
    const Bitboard enemy = position->pieces[us ^ 1];

    if ((piece >> 1) == PAWN) {
        // A pawn reaching the last rank must name a piece of its own colour;
        // any other pawn move names none.
        if (to_bit & LAST_RANK[us]) {
            if (promotion < WHITE_KNIGHT || promotion > BLACK_QUEEN || (promotion & 1) != us) return false;
        } else if (promotion) {
            return false;
        }
        const int forward = us == WHITE ? 8 : -8;
        if (to == from + forward) return (position->empty & to_bit) != 0;
        if (to == from + 2 * forward)
            return (square_bit(from) & SEVENTH_RANK[us ^ 1]) && (position->empty & to_bit) &&
                   (position->empty & square_bit(from + forward));
        if (!(PAWN_ATTACKS[us][from] & to_bit)) return false;
        return (enemy & to_bit) || (position->ep_square != 0 && to == position->ep_square);
    }
    if (promotion) return false;

    switch (piece >> 1) {
    case KNIGHT: return (KNIGHT_ATTACKS[from] & to_bit) != 0;
    case BISHOP: return (attacks_bishop(position, from) & to_bit) != 0;
    case ROOK: return (attacks_rook(position, from) & to_bit) != 0;
    case QUEEN: return (attacks_queen(position, from) & to_bit) != 0;
    default: break;
    }
    return (KING_ATTACKS[from] & to_bit) != 0;
}
