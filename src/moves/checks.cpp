// Which quiet moves can give check, told without making them.
#include "move.h"

// The other king's lines come from the board before the move: a slider that
// lands on one of them attacks the king, and a slider whose origin lay on
// the line between its destination and the king would have been giving
// check already. A discoverer is found where the king's line and the
// aligned slider's line meet on a single piece of the side to move.
void move_checks_prepare(const Position* position, MoveChecks* checks) {
    const int us = position->side, them = us ^ 1;
    const Square k = bitboard_first(position->pieces[WHITE_KING + them]);
    const Bitboard rook_lines = attacks_rook(position, k);
    const Bitboard bishop_lines = attacks_bishop(position, k);
    checks->direct[NO_PIECE] = 0;
    checks->direct[PAWN] = PAWN_ATTACKS[them][k];
    checks->direct[KNIGHT] = KNIGHT_ATTACKS[k];
    checks->direct[BISHOP] = bishop_lines;
    checks->direct[ROOK] = rook_lines;
    checks->direct[QUEEN] = rook_lines | bishop_lines;
    checks->direct[KING] = 0;
    checks->direct[7] = 0;

    const Bitboard queens = position->pieces[WHITE_QUEEN + us];
    Bitboard meet = 0;
    Bitboard rooks = (position->pieces[WHITE_ROOK + us] | queens) & ROOK_RAYS[k];
    while (rooks) meet |= attacks_rook(position, bitboard_pop_first(rooks)) & rook_lines;
    Bitboard bishops = (position->pieces[WHITE_BISHOP + us] | queens) & BISHOP_RAYS[k];
    while (bishops) meet |= attacks_bishop(position, bitboard_pop_first(bishops)) & bishop_lines;
    checks->discoverers = meet & position->pieces[us];
}
