// Piece activity and the fixed-square patterns.
#include "eval_test_util.h"

namespace {

// What the piece-activity term adds.
TermPair test_pieces(const Position* position) {
    EvalInfo info;
    eval_material_info(position, &info);
    TermPair pair{0, 0};
    eval_pieces(position, &info, pair.opening, pair.endgame);
    return pair;
}

// What the pattern term adds.
TermPair test_patterns(const Position* position) {
    TermPair pair{0, 0};
    eval_patterns(position, pair.opening, pair.endgame);
    return pair;
}

struct FenPair {
    const char* fen;
    TermPair expected;
};

TEST(EvalPieces, Activity) {
    const FenPair cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {0, 0}},
        // Knights 2 squares, bishops none, rooks none behind their pawns, queen 10 - 1 - 7.
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", {-122, -150}},
        // Knight with 8 squares on an outpost defended by two pawns.
        {"4k3/8/8/4N3/3P1P2/8/8/4K3 w - - 0 1", {36, 16}},
        // The same for Black on e4.
        {"4k3/8/8/3p1p2/4n3/8/8/4K3 w - - 0 1", {-36, -16}},
        // Rim knights with 4 squares: the outpost table is zero on the edge files.
        {"4k3/8/8/N6N/1P4P1/8/8/4K3 w - - 0 1", {0, 0}},
        // Knights in the corners: 2 squares each.
        {"n3k2n/8/8/8/8/8/8/N3K2N w - - 0 1", {0, 0}},
        // Rook with 14 squares on an open file and the seventh rank, the king behind it.
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", {44, 78}},
        // Open file aimed at the exposed king; Black's queen is 11 from White's king.
        {"q2k4/8/8/8/8/8/8/Q2RK3 w - - 0 1", {35, 19}},
        // The same with the king on the file beside the rook.
        {"q3k3/8/8/8/8/8/8/Q2RK3 w - - 0 1", {24, 18}},
        // Half-open file: 9 squares, the enemy pawn on d7 among them.
        {"4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", {4, 8}},
        // Queen on the seventh rank with the king on the eighth: closeness 6 and the bonus.
        {"4k3/1Q6/8/8/8/8/8/4K3 w - - 0 1", {16, 26}},
        // Bishop on a7 with two squares, b8 and the pawn on b6.
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", {-20, -20}},
        {"4k3/8/8/8/8/8/8/RK6 w - - 0 1", {10, 10}},
    };
    for (const FenPair& c : cases) {
        TestPosition p(c.fen);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(test_pieces(p), c.expected);
    }
}

TEST(EvalPieces, OutpostTableMirrorsForBlack) {
    EXPECT_EQ(OUTPOST_BONUS[WHITE][D5], 10);
    EXPECT_EQ(OUTPOST_BONUS[WHITE][C6], 4);
    EXPECT_EQ(OUTPOST_BONUS[WHITE][A5], 0);
    EXPECT_EQ(OUTPOST_BONUS[WHITE][E3], 0);
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(OUTPOST_BONUS[BLACK][s], OUTPOST_BONUS[WHITE][s ^ 56]) << s;
}

TEST(EvalPatterns, EveryRowAndItsMirror) {
    const FenPair cases[] = {
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", {-100, -100}},      // row 1, a7
        {"1B2k3/2p5/8/8/8/8/8/4K3 w - - 0 1", {-100, -100}},     // row 1, b8
        {"1B2k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", {-100, -100}},  // row 1 counts once
        {"4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1", {-100, -100}},      // row 2, h7
        {"4k1B1/5p2/8/8/8/8/8/4K3 w - - 0 1", {-100, -100}},     // row 2, g8
        {"4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", {-50, -50}},        // row 5
        {"4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", {-50, -50}},        // row 6
        {"4k3/8/8/8/8/3N4/3P4/2B1K3 w - - 0 1", {-50, 0}},       // row 9
        {"4k3/8/8/8/8/4p3/4P3/4KB2 w - - 0 1", {-50, 0}},        // row 10
        {"4k3/8/8/8/8/8/8/RK6 w - - 0 1", {-50, 0}},             // row 13
        {"4k3/8/8/8/8/8/R7/2K5 w - - 0 1", {-50, 0}},            // row 13, rook on a2
        {"4k3/8/8/8/8/8/8/5K1R w - - 0 1", {-50, 0}},            // row 14
        {"4k3/8/8/8/8/8/8/6KR w - - 0 1", {-50, 0}},             // row 14, g1 and h1
        // Near misses: the pawn one file off, the centre square empty, the king on d1.
        {"4k3/B7/2p5/8/8/8/8/4K3 w - - 0 1", {0, 0}},
        {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", {0, 0}},
        {"4k3/8/8/8/8/8/8/R2K4 w - - 0 1", {0, 0}},
    };
    TestPosition flipped;
    for (const FenPair& c : cases) {
        TestPosition p(c.fen);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(test_patterns(p), c.expected);
        // Black's rows are the mirrors of White's.
        position_flip(flipped.position, p);
        EXPECT_EQ(test_patterns(flipped), (TermPair{-c.expected.opening, -c.expected.endgame}));
    }
}

}  // namespace
