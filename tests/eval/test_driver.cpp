// Evaluation driver: material and phase, the blend, the shared helpers, and
// whole evaluations broken down by term.
#include "eval_test_util.h"

namespace {

// Checks the evaluation from its small helpers up to the finished score. Material cases compare
// what eval_material_info leaves in EvalInfo; whole cases run eval_evaluate_terms, compare the
// terms one by one, then expect eval_evaluate to return the same score. Terms count White minus
// Black, but the score is seen from the side to move, so it changes sign when Black moves. Boards
// with at most four men take a separate path that skips the terms.
TEST(EvalHelpers, Interpolate) {
    EXPECT_EQ(eval_interpolate(5, 55, 3), 10);
    EXPECT_EQ(eval_interpolate(10, 110, 6), 110);
    EXPECT_EQ(eval_interpolate(10, 70, 7), 10);
    // The steps are uneven: 4 gives 10 + 60 * 3/10 = 28, while 3 above lies only a tenth of the
    // way, 5 + 50/10 = 10. Step 6 reaches the high value; 1 and 7 stay at the low one.
    EXPECT_EQ(eval_interpolate(10, 70, 4), 28);
    EXPECT_EQ(eval_interpolate(10, 70, 1), 10);
}

TEST(EvalHelpers, Distances) {
    EXPECT_EQ(square_distance(A1, H8), 7);
    // The larger of the file and rank gaps counts: 3 files and 5 ranks give 5.
    EXPECT_EQ(square_distance(D6, A1), 5);
    EXPECT_EQ(square_distance(E4, E4), 0);
    EXPECT_EQ(square_distance(B7, C7), 1);
    EXPECT_EQ(square_corner_distance(A1), 0);
    EXPECT_EQ(square_corner_distance(H8), 0);
    EXPECT_EQ(square_corner_distance(E5), 3);
    // The nearest corner is a8, one file and two ranks away.
    EXPECT_EQ(square_corner_distance(B6), 2);
    EXPECT_EQ(square_corner_distance(B7), 1);
    EXPECT_EQ(square_corner_distance(D1), 3);
}

// The third argument is the endgame's share out of 256. Half of -1 must become 0: rounding down
// would give -1, and swapping colours would no longer just negate a blend.
TEST(EvalHelpers, BlendTruncatesTowardZero) {
    EXPECT_EQ(eval_blend(-1, 0, 128), 0);
    EXPECT_EQ(eval_blend(1, 0, 128), 0);
    EXPECT_EQ(eval_blend(-1, 0, 0), -1);
    // -34 * 43 - 50 * 213 = -12112, and -12112 / 256 = -47.3 is cut to -47.
    EXPECT_EQ(eval_blend(-34, -50, 213), -47);
    EXPECT_EQ(eval_blend(113, 148, 256), 148);
}

// The material pair is White minus Black and includes pawns and the bishop pair. The piece totals
// are per side and leave both out, so three bishops give 975 there but 1025 in the balance.
struct MaterialCase {
    const char* fen;
    // The piece weight missing from 24, scaled to 256 and rounded: a lone rook weighs 2, and 22 *
    // 256 / 24 = 234.7 gives 235.
    int32_t phase;
    int32_t material_opening, material_endgame;
    // Indexed by the king's own colour: White's queen and knight set the flag for Black.
    int32_t exposed_white, exposed_black;
    int32_t piece_white, piece_black;
};

TEST(EvalMaterial, PhaseMaterialAndExposedKings) {
    const MaterialCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0, 1, 1, 3275, 3275},
        // Both queens gone.
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", 85, 0, 0, 0, 0, 2300, 2300},
        // One rook each and nothing else.
        {"6k1/5ppp/8/8/8/8/1r3PPP/3R2K1 b - - 0 1", 213, 0, 0, 0, 0, 500, 500},
        // A lone rook.
        {"4k3/pp6/8/8/8/8/8/R3K3 w - - 0 1", 235, 500 - 140, 500 - 180, 0, 0, 500, 0},
        {"4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", 256, 0, 0, 0, 0, 0, 0},
        // Promoted queens push the weight past 24: the phase stays 0.
        {"qqqqk3/8/8/8/8/8/8/QQQQK3 w - - 0 1", 0, 0, 0, 1, 1, 3900, 3900},
        // Two bishops on squares of one colour still make a pair; three make it once.
        {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", 235, 700, 700, 0, 0, 650, 0},
        {"4k3/8/8/8/8/8/8/BBB1K3 w - - 0 1", 224, 1025, 1025, 0, 0, 975, 0},
        {"2b1kb2/8/8/8/8/8/8/2B1K1N1 w - - 0 1", 213, -50, -50, 0, 0, 650, 650},
        // A queen alone does not expose the king; queen and knight do.
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 213, 975, 975, 0, 0, 975, 0},
        {"4k3/8/8/8/8/8/8/Q3K1N1 w - - 0 1", 203, 1300, 1300, 0, 1, 1300, 0},
    };
    for (const MaterialCase& c : cases) {
        TestPosition p(c.fen);
        EvalInfo info;
        eval_material_info(p, &info);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(info.phase, c.phase);
        EXPECT_EQ(info.material_opening, c.material_opening);
        EXPECT_EQ(info.material_endgame, c.material_endgame);
        EXPECT_EQ(info.king_exposed[WHITE], c.exposed_white);
        EXPECT_EQ(info.king_exposed[BLACK], c.exposed_black);
        EXPECT_EQ(info.piece_material[WHITE], c.piece_white);
        EXPECT_EQ(info.piece_material[BLACK], c.piece_black);
    }
}

// Both armies cancel out and phase 0 uses the opening value alone, so only the mover's bonus of 20
// is left.
TEST(EvalDriver, InitialPositionForEitherSide) {
    TestPosition white("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    TestPosition black("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(eval_evaluate(test_cache(), white), 20);
    EXPECT_EQ(eval_evaluate(test_cache(), black), 20);
}

// King safety is a single number because it adds to the opening only. In the last case the
// openings sum to 6 - 20 - 20 = -34 and the endgames to -10 - 40 = -50; phase 213 blends them to
// -47, which becomes 47 for Black to move.
struct WholeCase {
    const char* fen;
    EvalPair material, pst, pawns, side_to_move, patterns, pieces;
    int32_t king_safety;
    EvalPair passed;
    int32_t phase;
    int32_t score;
};

TEST(EvalDriver, WholeEvaluationsByTerm) {
    // clang-format off
    const WholeCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         {0, 0}, {20, 0}, {0, 0}, {-20, -10}, {0, 0}, {29, 29}, -9, {0, 0}, 0, -20},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
         {0, 0}, {-22, -18}, {0, 0}, {20, 10}, {0, 0}, {8, 8}, 0, {0, 0}, 0, 6},
        {"8/5pk1/6p1/3P4/8/6P1/5PK1/8 w - - 0 1",
         {70, 90}, {15, 0}, {-20, -20}, {20, 10}, {0, 0}, {0, 0}, 0, {28, 68}, 256, 148},
        {"6k1/5ppp/8/8/8/8/1r3PPP/3R2K1 b - - 0 1",
         {0, 0}, {6, 0}, {0, 0}, {-20, -10}, {0, 0}, {-20, -40}, 0, {0, 0}, 213, 47},
    };
    // clang-format on
    auto same = [](EvalPair a, EvalPair b) { return a.opening == b.opening && a.endgame == b.endgame; };
    for (const WholeCase& c : cases) {
        TestPosition p(c.fen);
        EvalTerms t;
        int32_t score = eval_evaluate_terms(test_cache(), p, &t);
        SCOPED_TRACE(c.fen);
        // The term comparisons below only mean something if the small-endgame path was not taken.
        EXPECT_EQ(t.small_endgame, 0);
        EXPECT_TRUE(same(t.material, c.material));
        EXPECT_TRUE(same(t.pst, c.pst));
        EXPECT_TRUE(same(t.pawns, c.pawns));
        EXPECT_TRUE(same(t.side_to_move, c.side_to_move));
        EXPECT_TRUE(same(t.patterns, c.patterns));
        EXPECT_TRUE(same(t.pieces, c.pieces)) << t.pieces.opening << " " << t.pieces.endgame;
        EXPECT_EQ(t.king_safety, c.king_safety);
        EXPECT_TRUE(same(t.passed_pawns, c.passed));
        EXPECT_EQ(t.phase, c.phase);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(t.score, c.score);
        EXPECT_EQ(eval_evaluate(test_cache(), p), c.score);
    }
}

TEST(EvalDriver, OtherSideToMoveShiftsOnlyTheBonus) {
    TestPosition white("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    TestPosition black("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 4 4");
    EvalTerms w, b;
    eval_evaluate_terms(test_cache(), white, &w);
    eval_evaluate_terms(test_cache(), black, &b);
    // The bonus goes from +20 to -20 in the opening and from +10 to -10 in the endgame, so the
    // totals move by twice its size.
    EXPECT_EQ(w.total.opening - b.total.opening, 40);
    EXPECT_EQ(w.total.endgame - b.total.endgame, 20);
    EXPECT_EQ(eval_evaluate(test_cache(), white), 6);
    // The opening total is 6 - 40 = -34, negated for Black.
    EXPECT_EQ(eval_evaluate(test_cache(), black), 34);
}

TEST(EvalDriver, SmallEndgamesSkipTheTerms) {
    struct Case {
        const char* fen;
        int32_t small;
        int32_t score;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", 1, 0},
        // Four men go to the endgame rules (queen against knight is a draw there) ...
        {"k7/8/8/8/8/8/8/KQ5n w - - 0 1", 1, 0},
        // ... five do not: king and queen against king and two pawns.
        {"k7/pp6/8/8/8/8/8/KQ6 w - - 0 1", 0, 0},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen);
        EvalTerms t;
        int32_t score = eval_evaluate_terms(test_cache(), p, &t);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(t.small_endgame, c.small);
        // The five-man case is only bounded from below, so its score in the table is not read.
        if (c.small) EXPECT_EQ(score, c.score);
        else EXPECT_GT(score, 500);
    }
}

}  // namespace
