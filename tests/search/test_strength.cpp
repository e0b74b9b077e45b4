// Playing levels: the level table, who may be weakened, and the choice of line.
#include <gtest/gtest.h>

#include <set>

#include "bitboard.h"
#include "position.h"
#include "search.h"
#include "strength.h"

namespace {

TEST(Strength, LevelsGrowWithTheRatingAndClampAtTheEnds) {
    EXPECT_EQ(strength_level(STRENGTH_ELO_MIN - 500).nodes, strength_level(STRENGTH_ELO_MIN).nodes);
    EXPECT_EQ(strength_level(STRENGTH_ELO_MAX + 500).nodes, strength_level(STRENGTH_ELO_MAX).nodes);
    StrengthLevel previous = strength_level(STRENGTH_ELO_MIN);
    for (int elo = STRENGTH_ELO_MIN + 25; elo <= STRENGTH_ELO_MAX; elo += 25) {
        StrengthLevel level = strength_level(elo);
        EXPECT_GT(level.nodes, previous.nodes) << elo;
        EXPECT_LE(level.mistake, previous.mistake) << elo;
        EXPECT_LE(level.margin, previous.margin) << elo;
        EXPECT_GE(level.lines, 2u) << elo;
        previous = level;
    }
}

TEST(Strength, RatingsBetweenTheAnchorsTakeTheBudgetBetweenTheirs) {
    // The node budget on the geometric line between the two anchors, the
    // lines and the pause on the straight line, rounded half away from 0.
    struct Case {
        int elo;
        uint64_t nodes;
        uint32_t lines;
        uint32_t pause;
    } cases[] = {
        {700, 790, 4, 600},   {800, 790, 4, 600},   {875, 898, 4, 575},   {1000, 1110, 4, 537}, {1150, 1430, 4, 500},
        {1250, 1691, 4, 460}, {1400, 2289, 4, 407}, {1450, 2621, 3, 393}, {1600, 6000, 3, 340}, {1800, 48990, 2, 150},
        {1850, 98985, 2, 75}, {1900, 200000, 2, 0}, {2500, 200000, 2, 0},
    };
    for (const Case& c : cases) {
        StrengthLevel level = strength_level(c.elo);
        EXPECT_EQ(level.nodes, c.nodes) << c.elo;
        EXPECT_EQ(level.lines, c.lines) << c.elo;
        EXPECT_EQ(level.pause, c.pause) << c.elo;
    }
}

// A root list whose first lines have these scores (searched to depth 5).
RootMoveList lines_with(std::initializer_list<int> scores) {
    RootMoveList root = {};
    for (int score : scores) {
        root.moves[root.count].move = Move(0x100 + root.count);
        root.moves[root.count].score = score;
        root.moves[root.count].depth = 5;
        ++root.count;
    }
    root.pv_count = root.count;
    return root;
}

TEST(Strength, ChoosesTheBestLineOrOneWithinTheMargin) {
    StrengthLevel level = {1000, 4, 50, 0, 0};
    struct Case {
        RootMoveList root;
        uint32_t mistake;
        std::set<uint32_t> allowed;
    } cases[] = {
        {lines_with({30, 20, -100, -200}), 0, {0}},       // never a mistake
        {lines_with({30, 20, -19, -200}), 1024, {1, 2}},  // always one, within 50
        {lines_with({30, -21, -100, -200}), 1024, {0}},   // none close enough
        {lines_with({30}), 1024, {0}},                    // a single line
    };
    for (Case& c : cases) {
        level.mistake = c.mistake;
        std::set<uint32_t> seen;
        uint64_t state = strength_seed(1000);
        for (int i = 0; i < 200; ++i) seen.insert(strength_choose(&c.root, &level, &state));
        EXPECT_EQ(seen, c.allowed);
    }
    // A line not searched yet is never chosen.
    RootMoveList root = lines_with({30, 29, 28});
    root.moves[2].depth = 0;
    level.mistake = 1024;
    uint64_t state = strength_seed(1000);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(strength_choose(&root, &level, &state), 1u);
}

TEST(Strength, TheSameSeedGivesTheSameNumbersAndPausesStayInRange) {
    uint64_t a = strength_seed(1200), b = strength_seed(1200), c = strength_seed(1300);
    bool differs = false;
    StrengthLevel level = strength_level(1200);
    for (int i = 0; i < 50; ++i) {
        uint64_t x = strength_next(&a);
        EXPECT_EQ(x, strength_next(&b));
        differs |= x != strength_next(&c);
        EXPECT_LE(strength_pause(&level, &a), level.pause);
        strength_pause(&level, &b);
    }
    EXPECT_TRUE(differs);
}

TEST(Strength, ALevelPlaysItsBestAgainstABareKing) {
    board_tables_init();
    Position* position = position_new();
    struct Case {
        const char* fen;
        bool applies;
    } cases[] = {
        {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", false},   // KR v K, the rook to move
        {"8/8/8/4k3/8/8/8/Q3K3 b - - 0 1", true},    // the bare king to move
        {"8/8/8/4k3/4p3/8/8/R3K3 w - - 0 1", true},  // a pawn is left
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(position_set_fen(position, c.fen), nullptr) << c.fen;
        EXPECT_EQ(strength_applies(position), c.applies) << c.fen;
    }
    position_free(position);
}

}  // namespace
