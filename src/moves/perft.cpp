// Perft: the leaf count of the legal move tree, making every move above the
// last ply with move_make as the search does; at the last ply the moves that
// cannot expose their king are counted without being listed, and only the
// others are made.
#include "move.h"

namespace {

// Legal moves of one list at the last ply. Without a check to answer, a move
// of a piece other than the king (and other than an en-passant capture, which
// takes a second piece off) can only expose its king along the line from the
// king through its origin, so a piece off every line of the king that an enemy
// slider of that kind stands on moves legally; any other move is made and
// taken back, as the search tests it.
inline uint64_t perft_leaves(Position* position, const MoveList* list) {
    const int us = position->side, them = us ^ 1;
    const Square k = bitboard_first(position->pieces[WHITE_KING + us]);
    const Bitboard queens = position->pieces[WHITE_QUEEN + them];
    const Bitboard rook_lines = (position->pieces[WHITE_ROOK + them] | queens) & ROOK_RAYS[k] ? ROOK_RAYS[k] : 0;
    const Bitboard bishop_lines =
        (position->pieces[WHITE_BISHOP + them] | queens) & BISHOP_RAYS[k] ? BISHOP_RAYS[k] : 0;
    // Origins from which a move needs the full test: the king's square, and
    // every origin when in check.
    const Bitboard exposed = position->in_check ? ~Bitboard(0) : rook_lines | bishop_lines | square_bit(k);
    uint64_t nodes = 0;
    for (int n = 0; n < list->count; ++n) {
        const Move m = list->moves[n];
        const Square from = move_from(m), to = move_to(m);
        const bool en_passant = (position->board[from] >> 1) == PAWN && ((to - from) & 1) && !position->board[to];
        if (!(exposed & square_bit(from)) && !en_passant) {
            ++nodes;
        } else if (move_make(position, m)) {
            ++nodes;
            move_unmake(position);
        }
    }
    return nodes;
}

// Counts the legal moves of the side to move from the given origins and
// targets (one move each, four for a pawn reaching the last rank) by making
// each one, as the search tests them.
inline uint64_t perft_make_each(Position* position, Square from, Bitboard targets, bool pawn) {
    const int us = position->side;
    uint64_t nodes = 0;
    while (targets) {
        const Square to = bitboard_pop_first(targets);
        if (pawn && (to >> 3) == (us == WHITE ? 7 : 0)) {
            for (int piece : {WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP, WHITE_KNIGHT})
                if (move_make(position, move_new(from, to, piece + us))) {
                    ++nodes;
                    move_unmake(position);
                }
        } else if (move_make(position, move_new(from, to))) {
            ++nodes;
            move_unmake(position);
        }
    }
    return nodes;
}

// The legal moves at the last ply, counted without listing them. Out of
// check, a piece other than the king off every line of the king that an
// enemy slider of that kind stands on moves legally wherever it may go, so its
// targets are only counted; the king, the pieces on such lines and the
// en-passant captures are made and taken back. In check every move is made,
// from the generated lists.
uint64_t perft_last_ply(Position* position) {
    if (position->in_check) {
        MoveList list;
        movegen_captures(position, &list);
        uint64_t nodes = perft_leaves(position, &list);
        movegen_quiet(position, &list, nullptr);
        return nodes + perft_leaves(position, &list);
    }
    const int us = position->side, them = us ^ 1;
    const Bitboard own = position->pieces[us], enemy = position->pieces[them];
    const Bitboard empty = ~(own | enemy);
    const Square k = bitboard_first(position->pieces[WHITE_KING + us]);
    const Bitboard queens = position->pieces[WHITE_QUEEN + them];
    const Bitboard rook_lines = (position->pieces[WHITE_ROOK + them] | queens) & ROOK_RAYS[k] ? ROOK_RAYS[k] : 0;
    const Bitboard bishop_lines =
        (position->pieces[WHITE_BISHOP + them] | queens) & BISHOP_RAYS[k] ? BISHOP_RAYS[k] : 0;
    const Bitboard exposed = rook_lines | bishop_lines;
    uint64_t nodes = 0;

    // Knights, bishops, rooks and queens: counted off the lines, made on them.
    for (int type = KNIGHT; type <= QUEEN; ++type) {
        Bitboard pieces = position->pieces[type * 2 + us];
        while (pieces) {
            const Square s = bitboard_pop_first(pieces);
            Bitboard targets = type == KNIGHT   ? KNIGHT_ATTACKS[s]
                               : type == BISHOP ? attacks_bishop(position, s)
                               : type == ROOK   ? attacks_rook(position, s)
                                                : attacks_bishop(position, s) | attacks_rook(position, s);
            targets &= ~own;
            nodes += exposed & square_bit(s) ? perft_make_each(position, s, targets, false) : bitboard_count(targets);
        }
    }

    // Pawns off the lines, set-wise: pushes, double pushes and captures, each
    // arrival on the last rank four promotions.
    const Bitboard pawns = position->pieces[WHITE_PAWN + us];
    const Bitboard free_pawns = pawns & ~exposed;
    const Bitboard last_rank = RANK_MASK[us == WHITE ? 7 : 0];
    Bitboard single, twice, left, right;
    if (us == WHITE) {
        single = (free_pawns << 8) & empty;
        twice = ((single & RANK_MASK[2]) << 8) & empty;
        left = ((free_pawns & ~FILE_MASK[0]) << 7) & enemy;
        right = ((free_pawns & ~FILE_MASK[7]) << 9) & enemy;
    } else {
        single = (free_pawns >> 8) & empty;
        twice = ((single & RANK_MASK[5]) >> 8) & empty;
        left = ((free_pawns & ~FILE_MASK[0]) >> 9) & enemy;
        right = ((free_pawns & ~FILE_MASK[7]) >> 7) & enemy;
    }
    for (Bitboard arrivals : {single, left, right})
        nodes += bitboard_count(arrivals & ~last_rank) + 4 * bitboard_count(arrivals & last_rank);
    nodes += bitboard_count(twice);

    // Pawns on the lines, one by one.
    Bitboard pinned_pawns = pawns & exposed;
    while (pinned_pawns) {
        const Square s = bitboard_pop_first(pinned_pawns);
        const int forward = us == WHITE ? 8 : -8;
        Bitboard targets = PAWN_ATTACKS[us][s] & enemy;
        if (empty & square_bit(s + forward)) {
            targets |= square_bit(s + forward);
            if ((s >> 3) == (us == WHITE ? 1 : 6) && (empty & square_bit(s + 2 * forward)))
                targets |= square_bit(s + 2 * forward);
        }
        nodes += perft_make_each(position, s, targets, true);
    }

    // En-passant captures take a second piece off: always made.
    if (position->ep_square) {
        Bitboard capturers = PAWN_ATTACKS[them][position->ep_square] & pawns;
        while (capturers)
            nodes += perft_make_each(position, bitboard_pop_first(capturers), square_bit(position->ep_square), false);
    }

    // The king, castlings included: always made.
    nodes += perft_make_each(position, k, KING_ATTACKS[k] & ~own, false);
    for (int index : {castle_index(us, false), castle_index(us, true)}) {
        const Move castle = move_castling(position, index);
        if (move_is_pseudo_legal(position, castle) && move_make(position, castle)) {
            ++nodes;
            move_unmake(position);
        }
    }
    return nodes;
}

// Leaf count of the moves of one list, above the last ply.
inline uint64_t perft_list(Position* position, const MoveList* list, int depth) {
    uint64_t nodes = 0;
    for (int k = 0; k < list->count; ++k) {
        if (!move_make(position, list->moves[k])) continue;
        nodes += move_perft(position, depth - 1);
        move_unmake(position);
    }
    return nodes;
}

}  // namespace

uint64_t move_perft(Position* position, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return perft_last_ply(position);
    MoveList list;
    movegen_captures(position, &list);
    uint64_t nodes = perft_list(position, &list, depth);
    movegen_quiet(position, &list, nullptr);
    return nodes + perft_list(position, &list, depth);
}
