// Pawn structure and passed pawns.
#include <random>

#include "eval_test_util.h"

namespace {

struct PawnCase {
    const char* fen;
    TermPair expected;
    Bitboard passed_white, passed_black;
};

TEST(EvalPawns, Structure) {
    const PawnCase cases[] = {
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", {0, 0}, 0, 0},
        // Isolated on an open file, and passed.
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", {-20, -20}, square_bit(E4), 0},
        // One doubled penalty; e4 isolated and open, e3 isolated behind it; only e4 passed.
        {"4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1", {-40, -60}, square_bit(E4), 0},
        // d2 catches up with e3 by one step.
        {"4k3/8/8/8/8/4P3/3P4/4K3 w - - 0 1", {0, 0}, square_bit(D2) | square_bit(E3), 0},
        // Black's e5 is isolated behind e3; d2 is not a candidate (support 0 - 1).
        {"4k3/8/8/4p3/8/4P3/3P4/4K3 w - - 0 1", {10, 20}, 0, 0},
        // d2 cannot double-step past c5: backward on an open file; c5 isolated and open.
        {"4k3/8/8/2p5/4P3/8/3P4/4K3 w - - 0 1", {4, 10}, square_bit(E4), 0},
        // d2 is released by its double step; e4 is a candidate; d6 isolated behind d2.
        {"4k3/8/3p4/8/4P3/8/3P4/4K3 w - - 0 1", {20, 40}, 0, 0},
        // Edge files: doubled and isolated a-pawns; the front one passed.
        {"4k3/8/8/8/P7/P7/8/4K3 w - - 0 1", {-40, -60}, square_bit(A4), 0},
        // h2 cannot double-step past g5 (three ranks ahead): backward; g5 isolated behind g4.
        {"4k3/8/8/6p1/6P1/8/7P/4K3 w - - 0 1", {-6, 10}, 0, 0},
        // The same from Black's side on the a- and b-files.
        {"4k3/p7/8/1p6/1P6/8/8/4K3 w - - 0 1", {6, -10}, 0, 0},
        // Pawns on their seventh rank with open files are passed, whatever stands beside or behind them.
        // Every pawn here is isolated on an open file and passed.
        {"4k3/1P6/p1p5/8/8/5P1P/6p1/4K3 w - - 0 1",
         {0, 0},
         square_bit(B7) | square_bit(F3) | square_bit(H3),
         square_bit(A6) | square_bit(C6) | square_bit(G2)},
    };
    for (const PawnCase& c : cases) {
        TestPosition p(c.fen);
        EvalInfo info;
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(test_pawns(p, &info), c.expected);
        EXPECT_EQ(info.passed[WHITE], c.passed_white);
        EXPECT_EQ(info.passed[BLACK], c.passed_black);
    }
}

// What the passed-pawn term adds (the pawn term runs first to find the passers).
TermPair test_passed(const Position* position) {
    EvalInfo info;
    test_pawns(position, &info);
    TermPair pair{0, 0};
    eval_passed_pawns(position, &info, pair.opening, pair.endgame);
    return pair;
}

TEST(EvalPassedPawns, AdvanceKingsAndUnstoppable) {
    const struct {
        const char* fen;
        TermPair expected;
    } cases[] = {
        // Outside the square of the a-pawn, with either side to move.
        {"7k/8/8/P7/8/8/8/4K3 w - - 0 1", {28, 331}},
        {"7k/8/8/P7/8/8/8/4K3 b - - 0 1", {28, 331}},
        // On e8 the king reaches the queening square in time only when it is to move.
        {"4k3/8/8/P7/8/8/8/4K3 w - - 0 1", {28, 313}},
        {"4k3/8/8/P7/8/8/8/4K3 b - - 0 1", {28, 73}},
        // The king on d8 is inside the square.
        {"3k4/8/8/P7/8/8/8/4K3 w - - 0 1", {28, 67}},
        // A defending knight rules out the unstoppable test.
        {"7k/8/8/P7/8/8/8/4K2n w - - 0 1", {28, 91}},
        // Black's b2 pawn runs away from the white king.
        {"k7/8/8/8/8/8/1p6/7K w - - 0 1", {-70, -1025}},
        // Escorted by its king on the seventh rank.
        {"k7/2K5/1P6/8/8/8/8/8 b - - 0 1", {46, 582}},
        // One rank short of it, on the sixth: no escort (scale 120 - 5 + 20).
        {"k7/8/1PK5/8/8/8/8/8 b - - 0 1", {46, 101}},
        // A rook pawn with its king in front on the same file is not escorted.
        {"8/K1k5/P7/8/8/8/8/8 b - - 0 1", {46, 116}},
        // From the whole-evaluation example: inside the square, kings far away.
        {"8/5pk1/6p1/3P4/8/6P1/5PK1/8 w - - 0 1", {28, 68}},
        // Black's h-pawn escorted by its king on g1 (the square rule fails: White's king is close).
        {"8/8/8/8/8/5K2/7p/6k1 w - - 0 1", {-70, -975}},
        // With its king on h1 in front of it: neither rule.
        {"8/8/8/8/8/5K2/7p/7k w - - 0 1", {-70, -180}},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(test_passed(p), c.expected);
    }
}

// Whether a pawn of colour `colour` stands on file f at relative rank k seen from colour c.
bool reference_pawn_at(const Position* position, int colour, int c, int f, int k) {
    if (f < 0 || f > 7 || k < 0 || k > 7) return false;
    int rank = c == WHITE ? k : 7 - k;
    return position->board[rank * 8 + f] == WHITE_PAWN + colour;
}

// Number of pawns of `colour` on the files beside f at relative ranks lo..hi seen from colour c.
int reference_beside(const Position* position, int colour, int c, int f, int lo, int hi) {
    int n = 0;
    for (int k = lo; k <= hi; ++k)
        n += reference_pawn_at(position, colour, c, f - 1, k) + reference_pawn_at(position, colour, c, f + 1, k);
    return n;
}

// The pawn-structure rules walked square by square, for comparison with the masks.
TermPair reference_pawns(const Position* position, Bitboard passed[2]) {
    TermPair total{0, 0};
    for (int c = WHITE; c <= BLACK; ++c) {
        int e = c ^ 1, sign = c == WHITE ? 1 : -1;
        passed[c] = 0;
        for (Square s = 0; s < 64; ++s) {
            if (position->board[s] != WHITE_PAWN + c) continue;
            int f = square_file(s), r = c == WHITE ? square_rank(s) : 7 - square_rank(s);
            auto file_pawn = [&](int k) {
                return reference_pawn_at(position, c, c, f, k) || reference_pawn_at(position, e, c, f, k);
            };
            int opening = 0, endgame = 0;
            bool doubled = false, open = true;
            for (int k = 0; k < r; ++k) doubled |= reference_pawn_at(position, c, c, f, k);
            for (int k = r + 1; k < 8; ++k) open &= !file_pawn(k);
            bool isolated = reference_beside(position, c, c, f, 0, 7) == 0;
            bool backward = false;
            if (!isolated && reference_beside(position, c, c, f, 0, r) == 0) {
                if (reference_beside(position, c, c, f, r + 1, r + 1))
                    backward = file_pawn(r + 1) || reference_beside(position, e, c, f, r + 1, r + 2);
                else if (r == 1 && reference_beside(position, c, c, f, r + 2, r + 2))
                    backward =
                        file_pawn(r + 1) || file_pawn(r + 2) || reference_beside(position, e, c, f, r + 1, r + 3);
                else backward = true;
            }
            if (doubled) opening -= 10, endgame -= 20;
            if (isolated) opening -= open ? 20 : 10, endgame -= 20;
            if (backward) opening -= open ? 16 : 8, endgame -= 10;
            bool is_passed = open && reference_beside(position, e, c, f, r + 1, 7) == 0;
            if (is_passed) passed[c] |= square_bit(s);
            int support = reference_beside(position, c, c, f, 0, r) - reference_beside(position, e, c, f, r + 1, 7);
            int safety =
                reference_beside(position, c, c, f, r - 1, r - 1) - reference_beside(position, e, c, f, r + 1, r + 1);
            if (open && !is_passed && support >= 0 && safety >= 0)
                opening += eval_interpolate(5, 55, r), endgame += eval_interpolate(10, 110, r);
            total.opening += sign * opening;
            total.endgame += sign * endgame;
        }
    }
    return total;
}

TEST(EvalPawns, AgreesWithSquareBySquareRules) {
    std::mt19937 rng(99);
    TestPosition p;
    for (int i = 0; i < 20000; ++i) {
        position_empty_board(p.position);
        position_add_piece(p.position, WHITE_KING, A1);
        position_add_piece(p.position, BLACK_KING, H8);
        // Dense pawn skeletons: each square of ranks 2 to 7 holds a pawn one time in four.
        for (Square s = A2; s <= H7; ++s) {
            unsigned roll = rng() % 8;
            if (roll < 2) position_add_piece(p.position, WHITE_PAWN + int(roll), s);
        }
        EvalInfo info;
        Bitboard passed[2];
        TermPair expected = reference_pawns(p, passed);
        ASSERT_EQ(test_pawns(p, &info), expected) << i;
        ASSERT_EQ(info.passed[WHITE], passed[WHITE]) << i;
        ASSERT_EQ(info.passed[BLACK], passed[BLACK]) << i;
    }
}

}  // namespace
