// Bitboard primitives, the start-up tables and the rotated sliding lookups.
#include <gtest/gtest.h>

#include <random>

#include "position.h"

namespace {

// Attacks of a slider from s along the given directions under `occupied`,
// by walking square by square.
Bitboard ray_walk(Square s, Bitboard occupied, const int (*directions)[2], int count) {
    Bitboard result = 0;
    for (int d = 0; d < count; ++d) {
        // The walk begins one step away from s, so the slider's own square is not part of the
        // result.
        int f = square_file(s) + directions[d][0], r = square_rank(s) + directions[d][1];
        // File and rank are bounded separately, which stops a ray at the board's edge: a step
        // right from h1 gives file 8 and ends, where a bare square number would run on to a2.
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            result |= square_bit(r * 8 + f);
            // The blocker is added before the ray stops, so an occupied square counts as attacked
            // whatever stands on it.
            if (occupied & square_bit(r * 8 + f)) break;
            f += directions[d][0];
            r += directions[d][1];
        }
    }
    return result;
}

// Each pair is a file step and a rank step.
constexpr int ROOK_DIRECTIONS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BISHOP_DIRECTIONS[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// Bitboard of the listed squares.
Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= square_bit(s);
    return b;
}

TEST(Bitboard, ScansAndCounts) {
    for (Square s = 0; s < 64; ++s) {
        EXPECT_EQ(bitboard_first(square_bit(s)), s);
        EXPECT_EQ(bitboard_last(square_bit(s)), s);
    }
    EXPECT_EQ(bitboard_first(0x8000000000000001ULL), 0);
    EXPECT_EQ(bitboard_last(0x8000000000000001ULL), 63);
    Bitboard b = squares({3, 40});
    // Popping returns the lowest square and also clears it in b, so repeated calls visit the
    // squares in rising order until b is 0.
    EXPECT_EQ(bitboard_pop_first(b), 3);
    EXPECT_EQ(b, square_bit(40));
    EXPECT_EQ(bitboard_pop_first(b), 40);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(bitboard_count(~Bitboard(0)), 64);
    EXPECT_EQ(bitboard_count(0), 0);
    std::mt19937_64 random(7);
    for (int i = 0; i < 1000; ++i) {
        Bitboard v = random();
        // Counts the same value a second way, as four 16-bit slices looked up in the table; the
        // top slice needs no mask because the shift leaves only 16 bits.
        int table = POPCOUNT16[v & 0xFFFF] + POPCOUNT16[(v >> 16) & 0xFFFF] + POPCOUNT16[(v >> 32) & 0xFFFF] +
                    POPCOUNT16[v >> 48];
        EXPECT_EQ(bitboard_count(v), table);
    }
}

TEST(Bitboard, RankRanges) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 200; ++i) {
        // The AND of two random values sets about a quarter of the bits, so some ranks come out
        // empty and the any-functions meet both answers. The first round forces an empty board.
        Bitboard b = random() & random();
        if (i == 0) b = 0;
        EXPECT_FALSE(bitboard_any_above_rank(b, 7));
        EXPECT_FALSE(bitboard_any_below_rank(b, 0));
        EXPECT_EQ(bitboard_count_above_rank(b, 7), 0);
        EXPECT_EQ(bitboard_count_below_rank(b, 0), 0);
        EXPECT_EQ(bitboard_any_from_rank(b, 0), b != 0);
        EXPECT_EQ(bitboard_any_to_rank(b, 7), b != 0);
        for (int r = 0; r < 8; ++r) {
            int from = 0, to = 0, on = 0;
            for (int x = 0; x < 8; ++x) {
                int n = bitboard_count(b & RANK_MASK[x]);
                if (x >= r) from += n;
                if (x <= r) to += n;
                if (x == r) on = n;
            }
            EXPECT_EQ(bitboard_count_from_rank(b, r), from);
            EXPECT_EQ(bitboard_count_to_rank(b, r), to);
            // from and to both include rank r itself, so taking away its own count gives the ranks
            // strictly above or below.
            EXPECT_EQ(bitboard_count_above_rank(b, r), from - on);
            EXPECT_EQ(bitboard_count_below_rank(b, r), to - on);
            EXPECT_EQ(bitboard_count_on_rank(b, r), on);
            EXPECT_EQ(bitboard_any_on_rank(b, r), on > 0);
        }
    }
    // An index just off the board yields an empty set, so the neighbours of an edge file or rank
    // can be asked for.
    EXPECT_EQ(bitboard_on_file(~Bitboard(0), 8), 0u);
    EXPECT_EQ(bitboard_on_rank(~Bitboard(0), 8), 0u);
    EXPECT_EQ(bitboard_on_file(~Bitboard(0), -1), 0u);
}

TEST(Tables, RotationAndShiftRows) {
    const int file[8] = {7, 15, 23, 31, 39, 47, 55, 63};
    const int diagonal[8] = {0, 57, 50, 43, 36, 29, 22, 15};
    const int antidiagonal[8] = {8, 17, 26, 35, 44, 53, 62, 7};
    const int shift_diagonal[16] = {1, 58, 51, 44, 37, 30, 23, 16, 9, 1, 58, 51, 44, 37, 30, 23};
    const int shift_antidiagonal[16] = {9, 17, 25, 33, 41, 49, 57, 1, 17, 25, 33, 41, 49, 57, 1, 10};
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(ROTATE_FILE.value[s], file[s]);
        EXPECT_EQ(ROTATE_DIAGONAL.value[s], diagonal[s]);
        EXPECT_EQ(ROTATE_ANTIDIAGONAL.value[s], antidiagonal[s]);
    }
    // Squares on one line share a shift, which starts the window just past the line's edge square:
    // b2, index 9, has the diagonal shift 1 of a1, and a2, index 8, has the antidiagonal shift 17
    // of b1.
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(SHIFT_DIAGONAL.value[s], shift_diagonal[s]);
        EXPECT_EQ(SHIFT_ANTIDIAGONAL.value[s], shift_antidiagonal[s]);
    }
    // 64 is the full width of a bitboard, and C++ leaves a shift by that much undefined, so h8 is
    // a special case for an antidiagonal lookup.
    EXPECT_EQ(SHIFT_ANTIDIAGONAL.value[H8], 64);
}

TEST(Tables, LeaperAttacksRaysAndZones) {
    EXPECT_EQ(KNIGHT_ATTACKS[A1], squares({B3, C2}));
    EXPECT_EQ(KNIGHT_ATTACKS[H8], squares({F7, G6}));
    EXPECT_EQ(bitboard_count(KNIGHT_ATTACKS[D4]), 8);
    EXPECT_EQ(KING_ATTACKS[A1], squares({A2, B1, B2}));
    EXPECT_EQ(bitboard_count(KING_ATTACKS[E4]), 8);
    EXPECT_EQ(PAWN_ATTACKS[WHITE][A2], squares({B3}));
    EXPECT_EQ(PAWN_ATTACKS[WHITE][H7], squares({G8}));
    EXPECT_EQ(PAWN_ATTACKS[WHITE][E8], 0u);
    EXPECT_EQ(PAWN_ATTACKS[BLACK][E1], 0u);
    EXPECT_EQ(PAWN_ATTACKS[BLACK][E5], squares({D4, F4}));
    EXPECT_EQ(ROOK_RAYS[A1], (FILE_MASK[0] | RANK_MASK[0]) & ~square_bit(A1));
    EXPECT_EQ(BISHOP_RAYS[A1], squares({B2, C3, D4, E5, F6, G7, H8}));
    EXPECT_EQ(bitboard_count(QUEEN_RAYS[D4]), 27);
    // The zone takes in the squares up to two files and two ranks away, the king's own included,
    // cut off at the edge: 9 squares in a corner, 25 around d4.
    EXPECT_EQ(KING_ZONE[H8], squares({F6, G6, H6, F7, G7, H7, F8, G8, H8}));
    EXPECT_EQ(KING_ZONE[A1], squares({A1, B1, C1, A2, B2, C2, A3, B3, C3}));
    Bitboard b2_f6 = 0;
    for (int r = 1; r <= 5; ++r)
        for (int f = 1; f <= 5; ++f) b2_f6 |= square_bit(r * 8 + f);
    EXPECT_EQ(KING_ZONE[D4], b2_f6);
    // Every knight and king target is one jump or one step away.
    for (Square s = 0; s < 64; ++s)
        for (Square t = 0; t < 64; ++t) {
            int df = std::abs(square_file(s) - square_file(t)), dr = std::abs(square_rank(s) - square_rank(t));
            // A product of 2 arises only from distances 1 and 2, the knight's jump; a largest
            // distance of 1 is a king's step. The square itself gives 0 in both tests.
            EXPECT_EQ((KNIGHT_ATTACKS[s] >> t) & 1, Bitboard(df * dr == 2));
            EXPECT_EQ((KING_ATTACKS[s] >> t) & 1, Bitboard(std::max(df, dr) == 1));
        }
}

TEST(Tables, SlidingTableExamples) {
    EXPECT_EQ(RANK_ATTACKS[A1][0], squares({B1, C1, D1, E1, F1, G1, H1}));
    // The index leaves out files a and h, as a piece on the edge cannot shorten a ray, so six bits
    // are enough. A piece on f1 sets bit 5 - 1 = 4, index 16, and the attacks stop at f1.
    EXPECT_EQ(RANK_ATTACKS[D1][1 << (F1 - 1)], squares({A1, B1, C1, E1, F1}));
    Bitboard b2_index = Bitboard(1) << 0;  // b2 is the window's first position on a1's diagonal
    EXPECT_EQ(DIAGONAL_ATTACKS[A1][b2_index], squares({B2}));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(ANTIDIAGONAL_ATTACKS[A1][i], 0u);
        EXPECT_EQ(ANTIDIAGONAL_ATTACKS[H8][i], 0u);
        // a1 and h8 are antidiagonals of a single square, as a8 and h1 are diagonals, so no
        // occupancy may yield an attack. The product is 0 for i = 0, all ones for i = 1 and other
        // patterns after that.
        EXPECT_EQ(attacks_antidiagonal(H8, ~Bitboard(0) * i), 0u);
        EXPECT_EQ(attacks_diagonal(A8, ~Bitboard(0) * i), 0u);
        EXPECT_EQ(attacks_diagonal(H1, ~Bitboard(0) * i), 0u);
    }
}

TEST(Tables, RotatedLookupsAgreeWithRayWalk) {
    Position* p = position_new();
    std::mt19937_64 random(12345);
    for (int sample = 0; sample < 3000; ++sample) {
        // Sparse, medium and dense occupancies.
        Bitboard occupied = random();
        // The occupancy has about 8 squares here, 16 in the next case and 32 when neither AND
        // applies.
        if (sample % 3 == 0) occupied &= random() & random();
        if (sample % 3 == 1) occupied &= random();
        position_clear(p);
        // Pawns are put even on the first and last ranks, because only occupancy matters. Adding
        // them one at a time also tests that position_add_piece keeps the rotated copies up to
        // date.
        for (Bitboard b = occupied; b;) position_add_piece(p, WHITE_PAWN, bitboard_pop_first(b));
        for (Square s = 0; s < 64; ++s) {
            ASSERT_EQ(attacks_rook(p, s), ray_walk(s, occupied, ROOK_DIRECTIONS, 4)) << s << " " << occupied;
            ASSERT_EQ(attacks_bishop(p, s), ray_walk(s, occupied, BISHOP_DIRECTIONS, 4)) << s << " " << occupied;
        }
    }
    position_free(p);
}

TEST(Tables, StartPositionLookups) {
    Position* p = position_new();
    // Lookups include squares held by the slider's own side: a2 and b1 both carry white pieces.
    EXPECT_EQ(attacks_rook(p, A1), squares({A2, B1}));
    EXPECT_EQ(attacks_bishop(p, C1), squares({B2, D2}));
    EXPECT_EQ(attacks_queen(p, D1), squares({C1, C2, D2, E2, E1}));
    position_free(p);
}

TEST(Tables, RebuildingGivesTheSameTables) {
    uint64_t keys[14][64];
    memcpy(keys, PIECE_KEYS, sizeof keys);
    Bitboard rank[64][64];
    memcpy(rank, RANK_ATTACKS, sizeof rank);
    // The tables are already built, so this second run must overwrite them with the same bytes; a
    // build that added to old contents or carried on a key sequence would show up here.
    board_tables_init();
    EXPECT_EQ(0, memcmp(keys, PIECE_KEYS, sizeof keys));
    EXPECT_EQ(0, memcmp(rank, RANK_ATTACKS, sizeof rank));
}

}  // namespace
