// The position record: allocation, the empty and initial positions, and the
// three piece operations through which every change of the placement goes.
#include "position.h"

#include <cstdlib>
#include <cstring>

// Points the six type pointers at their pairs inside the record.
static void position_link(Position* position) {
    position->pawns = &position->pieces[WHITE_PAWN];
    position->knights = &position->pieces[WHITE_KNIGHT];
    position->bishops = &position->pieces[WHITE_BISHOP];
    position->rooks = &position->pieces[WHITE_ROOK];
    position->queens = &position->pieces[WHITE_QUEEN];
    position->kings = &position->pieces[WHITE_KING];
}

// The type pointers are linked once here because position_clear never sets them, so a record
// obtained any other way needs position_link first. calloc also zeroes move_history, which
// position_clear leaves alone.
Position* position_new() {
    Position* position = static_cast<Position*>(calloc(1, sizeof(Position)));
    position_link(position);
    position_set_start(position);
    return position;
}

void position_free(Position* position) { free(position); }

void position_copy(Position* dst, const Position* src) {
    // The raw copy brings src's type pointers along, still aimed at src's arrays. Without the
    // relinking that follows, dst->kings would read the other record and dangle once that one is
    // freed.
    memcpy(static_cast<void*>(dst), src, sizeof(Position));
    position_link(dst);
}

void position_clear(Position* position) {
    memset(position->pieces, 0, sizeof position->pieces);
    // The empty set is the complement of the occupancy, so it starts with all bits set while the
    // rotated sets start at zero. From then on the piece operations flip all four together.
    position->empty = ~Bitboard(0);
    position->occupied_by_file = 0;
    position->occupied_by_antidiagonal = 0;
    position->occupied_by_diagonal = 0;
    position->key = 0;
    position->ply = 0;
    position->side = WHITE;
    position->xside = BLACK;
    position->ep_square = 0;
    position->castling = 0;
    position->in_check = 0;
    memset(position->key_history, 0, sizeof position->key_history);
    memset(position->fifty, 0, sizeof position->fifty);
    memset(position->captured_history, 0, sizeof position->captured_history);
    memset(position->check_history, 0, sizeof position->check_history);
    memset(position->castling_history, 0, sizeof position->castling_history);
    memset(position->ep_history, 0, sizeof position->ep_history);
    memset(position->board, 0, sizeof position->board);
    position->piece_count[WHITE] = position->piece_count[BLACK] = 0;
    position->material[WHITE] = position->material[BLACK] = 0;
    position->pst_opening = 0;
    position->pst_endgame = 0;
    // No rights; the rook squares name the corners until a right is granted.
    static constexpr Square CORNER[4] = {H1, A1, H8, A8};
    for (int r = 0; r < 4; ++r) {
        // position_set_start reads these corners back as the rook squares of the rights it grants.
        position->castling_rook[r] = CORNER[r];
        position->castling_empty[r] = 0;
        position->castling_safe[r] = 0;
    }
    // 15 keeps all four rights. position_set_castling only ever removes bits from these masks, so
    // they must be refilled here or the masks of an earlier setup would linger.
    memset(position->castling_keep, 15, sizeof position->castling_keep);
}

// Toggles square s in the colour set, the piece set, the empty set and the
// three rotated occupancies, and its piece key.
static inline void position_toggle(Position* position, int c, Square s) {
    // Everything here is an XOR, so the same call puts a piece on and takes it off; a second call
    // with the same arguments restores every set and the key. SIDE_KEY is not applied here: the
    // side to move is no part of this update.
    Bitboard bit = square_bit(s);
    position->pieces[c & 1] ^= bit;
    position->pieces[c] ^= bit;
    position->empty ^= bit;
    position->occupied_by_file ^= square_bit(ROTATE_FILE.value[s]);
    position->occupied_by_diagonal ^= square_bit(ROTATE_DIAGONAL.value[s]);
    position->occupied_by_antidiagonal ^= square_bit(ROTATE_ANTIDIAGONAL.value[s]);
    position->key ^= PIECE_KEYS[c][s];
}

// The square must be empty: on an occupied one the XORs would mark it empty again, and the totals
// would count both pieces.
void position_add_piece(Position* position, int c, Square s) {
    int colour = c & 1;
    position->material[colour] += PIECE_VALUE[c];
    position->piece_count[colour] += 1;
    position_toggle(position, c, s);
    position->board[s] = c;
    position->pst_opening += PST[c][s].opening;
    position->pst_endgame += PST[c][s].endgame;
}

int position_remove_piece(Position* position, Square s) {
    // The code has to be read before the mailbox entry is overwritten, since the totals, the
    // toggle and the return value all depend on it.
    int c = position->board[s];
    int colour = c & 1;
    position->material[colour] -= PIECE_VALUE[c];
    position->piece_count[colour] -= 1;
    position_toggle(position, c, s);
    position->board[s] = NO_PIECE;
    position->pst_opening -= PST[c][s].opening;
    position->pst_endgame -= PST[c][s].endgame;
    return c;
}

void position_move_piece(Position* position, int c, Square from, Square to) {
    // Both squares flip in one XOR, so a captured piece must be taken off `to` beforehand. The
    // squares must also differ: with from equal to to, the OR collapses to one bit and the XOR
    // would erase the piece from the sets. Material and piece counts stay as they are.
    Bitboard bits = square_bit(from) | square_bit(to);
    position->pieces[c & 1] ^= bits;
    position->pieces[c] ^= bits;
    position->empty ^= bits;
    position->occupied_by_file ^= square_bit(ROTATE_FILE.value[from]) | square_bit(ROTATE_FILE.value[to]);
    position->occupied_by_diagonal ^= square_bit(ROTATE_DIAGONAL.value[from]) | square_bit(ROTATE_DIAGONAL.value[to]);
    position->occupied_by_antidiagonal ^=
        square_bit(ROTATE_ANTIDIAGONAL.value[from]) | square_bit(ROTATE_ANTIDIAGONAL.value[to]);
    position->key ^= PIECE_KEYS[c][from] ^ PIECE_KEYS[c][to];
    position->board[from] = NO_PIECE;
    position->board[to] = c;
    position->pst_opening += PST[c][to].opening - PST[c][from].opening;
    position->pst_endgame += PST[c][to].endgame - PST[c][from].endgame;
}

void position_update_castling(Position* position, Square s) {
    // All four rights are compared, and clearing one that is already gone changes nothing. With
    // castling 15 and s = H1 in the standard setup, bit 0 goes and 14 remains. castling_rook
    // itself is kept.
    for (int r = 0; r < 4; ++r)
        if (position->castling_rook[r] == s) position->castling &= ~(1 << r);
}

// The squares of one rank from a to b, both included.
static Bitboard position_rank_span(Square a, Square b) {
    const Square low = a < b ? a : b, high = a < b ? b : a;
    // Subtracting the lower bit from the higher sets every bit from low up to just below high, and
    // the OR adds high. For E1 and G1 (squares 4 and 6), 64 - 16 = 48 covers e1 and f1, and 64
    // completes the span. Equal squares give just that one square.
    return (square_bit(high) - square_bit(low)) | square_bit(high);
}

void position_set_castling(Position* position, int index, Square king, Square rook) {
    const Bitboard pieces = square_bit(king) | square_bit(rook);
    const Square king_to = castle_king_to(index), rook_to = castle_rook_to(index);
    position->castling |= 1 << index;
    position->castling_rook[index] = rook;
    position->castling_safe[index] = position_rank_span(king, king_to);
    // The spans include the starting squares, so king and rook are masked out or they would block
    // their own castling. For king e1 and rook a1, the spans c1-e1 and a1-d1 leave b1, c1 and d1.
    // b1 must be empty, yet it is not in castling_safe because the king never crosses it.
    position->castling_empty[index] = (position_rank_span(king, king_to) | position_rank_span(rook, rook_to)) & ~pieces;
    // A king move loses both rights of its colour: index & 2 shifts the pair mask 3 to 3 for White
    // or 12 for Black. For Black, 15 becomes 3, leaving White's rights. The AND lets a second
    // grant for the same king add to the first.
    position->castling_keep[king] &= uint8_t(~(3 << (index & 2)));
    position->castling_keep[rook] &= uint8_t(~(1 << index));
}

void position_set_start(Position* position) {
    static constexpr int BACK_RANK[8] = {WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP, WHITE_QUEEN,
                                         WHITE_KING, WHITE_BISHOP, WHITE_KNIGHT, WHITE_ROOK};
    // Clearing comes first because position_add_piece works by XOR and running sums, which are
    // right only from an empty board.
    position_clear(position);
    for (int f = 0; f < 8; ++f) {
        position_add_piece(position, BACK_RANK[f], f);
        position_add_piece(position, WHITE_PAWN, 8 + f);
        position_add_piece(position, BLACK_PAWN, 48 + f);
        // A black piece's code is its white counterpart plus one, so the same back rank serves
        // both sides.
        position_add_piece(position, BACK_RANK[f] + 1, 56 + f);
    }
    position->side = WHITE;
    position->xside = BLACK;
    // r >> 1 is the colour, so the king square is E1 (4) for rights 0 and 1, and 56 + 4 = 60, E8,
    // for rights 2 and 3.
    for (int r = 0; r < 4; ++r) position_set_castling(position, r, (r >> 1) * 56 + E1, position->castling_rook[r]);
}

// Looks outward from the king: if a rook placed on its square would hit an enemy rook or queen,
// that piece hits the king too, and likewise for the other types. Pawns need the king's own
// colour: a white king on e4 is attacked by black pawns on d5 and f5, the squares a white pawn on
// e4 attacks. The enemy king is not tested here.
int position_in_check(const Position* position) {
    int side = position->side, xside = position->xside;
    Square k = bitboard_first(position->kings[side]);
    return (attacks_rook(position, k) & (position->rooks[xside] | position->queens[xside])) ||
           (attacks_bishop(position, k) & (position->bishops[xside] | position->queens[xside])) ||
           (KNIGHT_ATTACKS[k] & position->knights[xside]) || (PAWN_ATTACKS[side][k] & position->pawns[xside]);
}

// The same outward lookup with the roles swapped, for use once side and xside have been exchanged
// after a move. It also tests the other king, so a king that stepped next to it is caught.
int position_mover_king_attacked(const Position* position) {
    int side = position->side, xside = position->xside;
    Square k = bitboard_first(position->kings[xside]);
    return (attacks_rook(position, k) & (position->rooks[side] | position->queens[side])) ||
           (attacks_bishop(position, k) & (position->bishops[side] | position->queens[side])) ||
           (KNIGHT_ATTACKS[k] & position->knights[side]) || (PAWN_ATTACKS[xside][k] & position->pawns[side]) ||
           (KING_ATTACKS[k] & position->kings[side]);
}
