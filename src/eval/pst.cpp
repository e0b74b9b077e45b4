// The piece-square table: a pair {opening, endgame} per piece code and square.
#include "eval.h"

// Black's entries are the negated White ones, so the sums that moves update in place add an entry
// without asking the piece's colour and come out as White minus Black.
PstPair PST[14][64];

static constexpr int PF[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static constexpr int NL[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
static constexpr int NR[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
static constexpr int BL[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static constexpr int RF[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
static constexpr int QL[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static constexpr int KF[8] = {3, 4, 2, 0, 0, 2, 4, 3};
static constexpr int KR[8] = {1, 0, -2, -3, -4, -5, -6, -7};
static constexpr int KL[8] = {-3, -1, 0, 1, 1, 0, -1, -3};

void eval_pst_init() {
    // Pawn and rook endgame values are never assigned below, so these zeros are their final
    // values.
    for (auto& row : PST)
        for (auto& entry : row) entry = {0, 0};
    for (Square s = 0; s < 64; ++s) {
        int f = square_file(s), r = square_rank(s);
        PstPair& pawn = PST[WHITE_PAWN][s];
        pawn.opening = 5 * PF[f];
        // Pawn values ignore rank except here: d2 gives 5 and d4 gives 25, so d2-d4 gains 20.
        if (s == D3 || s == E3 || s == D5 || s == E5) pawn.opening += 10;
        if (s == D4 || s == E4) pawn.opening += 20;

        PstPair& knight = PST[WHITE_KNIGHT][s];
        knight.opening = 5 * NL[f] + 5 * NL[r] + 5 * NR[r];
        if (s == A8 || s == H8) knight.opening -= 100;
        knight.endgame = 5 * NL[f] + 5 * NL[r];

        PstPair& bishop = PST[WHITE_BISHOP][s];
        bishop.opening = 2 * BL[f] + 2 * BL[r];
        if (r == 0) bishop.opening -= 10;
        if (f == r || f + r == 7) bishop.opening += 4;
        bishop.endgame = 3 * BL[f] + 3 * BL[r];

        PST[WHITE_ROOK][s].opening = 3 * RF[f];

        PstPair& queen = PST[WHITE_QUEEN][s];
        queen.opening = r == 0 ? -5 : 0;
        queen.endgame = 4 * QL[f] + 4 * QL[r];

        PstPair& king = PST[WHITE_KING][s];
        // In the opening g1 gives 40 + 10 = 50 against 10 on e1, while the endgame line prefers
        // the centre.
        king.opening = 10 * KF[f] + 10 * KR[r];
        king.endgame = 12 * KL[f] + 12 * KL[r];
    }
    // Needs White's rows finished. XOR with 56 flips the rank and keeps the file, so a black pawn
    // on d5 reads d4 and gets -25.
    for (int c = WHITE_PAWN; c <= WHITE_KING; c += 2)
        for (Square s = 0; s < 64; ++s) {
            PST[c + 1][s].opening = -PST[c][s ^ 56].opening;
            PST[c + 1][s].endgame = -PST[c][s ^ 56].endgame;
        }
}
