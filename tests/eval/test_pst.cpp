// Piece-square table check values and the running sums it feeds.
#include "eval_test_util.h"

namespace {

// Pins chosen entries of the piece-square table, then checks that Black's half mirrors White's and
// that a position's running sums agree with it. Values are signed for White, so good squares for
// Black are negative. That sign convention lets a position add up both colours in one sum.
TEST(EvalPst, CheckValues) {
    const struct {
        int piece;
        Square s;
        int32_t opening, endgame;
    } cases[] = {
        {WHITE_PAWN, E4, 25, 0},
        {WHITE_KNIGHT, A8, -135, -40},
        {WHITE_KNIGHT, E4, 15, 10},
        {WHITE_KNIGHT, A1, -50, -40},
        {WHITE_BISHOP, A1, -18, -18},
        {WHITE_BISHOP, D4, 8, 6},
        // The bishop's +4 on both long diagonals (a1-h8, h1-a8), and not beside them.
        {WHITE_BISHOP, H1, -18, -18},
        {WHITE_BISHOP, B1, -18, -12},
        {WHITE_BISHOP, E4, 8, 6},
        {WHITE_BISHOP, E5, 8, 6},
        {WHITE_BISHOP, C4, 2, 3},
        {WHITE_BISHOP, D3, 2, 3},
        {WHITE_BISHOP, B7, 0, -6},
        {WHITE_BISHOP, G7, 0, -6},
        {WHITE_BISHOP, A8, -8, -18},
        {WHITE_ROOK, A5, -6, 0},
        {WHITE_QUEEN, D1, -5, -8},
        {WHITE_QUEEN, D4, 0, 8},
        {WHITE_KING, G1, 50, -48},
        {WHITE_KING, E1, 10, -24},
        // The king's opening rank term is -3 on the fourth rank and -4 on the fifth.
        {WHITE_KING, E4, -30, 24},
        {WHITE_KING, E5, -40, 24},
        {BLACK_KNIGHT, A1, 135, 40},
        {NO_PIECE, E4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "piece " << c.piece << " square " << c.s);
        EXPECT_EQ(PST[c.piece][c.s].opening, c.opening);
        EXPECT_EQ(PST[c.piece][c.s].endgame, c.endgame);
    }
    // White's codes are two apart, with Black's one above each. s ^ 56 flips the rank and keeps
    // the file, so the white knight's -135 on a8 becomes 135 for a black knight on a1.
    for (int piece = WHITE_PAWN; piece <= WHITE_KING; piece += 2)
        for (Square s = 0; s < 64; ++s) {
            EXPECT_EQ(PST[piece + 1][s ^ 56].opening, -PST[piece][s].opening);
            EXPECT_EQ(PST[piece + 1][s ^ 56].endgame, -PST[piece][s].endgame);
        }
}

TEST(EvalPst, RunningSums) {
    TestPosition start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(start->pst_opening, 0);
    EXPECT_EQ(start->pst_endgame, 0);
    TestPosition e4("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    // The start sums to 0, so this is the pawn's gain alone: e4 is worth 25, which puts e2 at 5.
    EXPECT_EQ(e4->pst_opening, 20);
    EXPECT_EQ(e4->pst_endgame, 0);
}

}  // namespace
