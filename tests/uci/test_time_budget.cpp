// The clock values of a go line, the time budget of clock mode and the stop
// tests, called directly.
#include <gtest/gtest.h>

#include "control.h"
#include "platform.h"
#include "position.h"
#include "search.h"
#include "uci.h"

namespace {

struct BudgetCase {
    const char* name;
    int side;
    SearchClock limits;  // wtime, btime, winc, binc, movestogo
    uint32_t budget;
};

TEST(TimeBudget, WorkedValues) {
    const BudgetCase cases[] = {
        {"60100 each, white", WHITE, {60100, 60100, 0, 0, 40}, 901},
        {"60100 each, black", BLACK, {60100, 60100, 0, 0, 40}, 894},
        {"300100 each", WHITE, {300100, 300100, 0, 0, 40}, 4501},
        {"600100 each", WHITE, {600100, 600100, 0, 0, 40}, 18002},
        // A share of exactly 10000 ms is still scaled down.
        {"400000 each", WHITE, {400000, 400000, 0, 0, 40}, 6000},
        {"5000 each: half the clock", WHITE, {5000, 5000, 0, 0, 40}, 2500},
        {"one move to go, white", WHITE, {1000, 1000, 0, 0, 1}, 800},
        {"one move to go, black", BLACK, {1000, 1000, 0, 0, 1}, 800},
        {"no clock values", WHITE, {0, 0, 0, 0, 40}, 0},
        {"no clock values, black", BLACK, {0, 0, 0, 0, 40}, 0},
        // Increments count for the moves after this one: 10000 + 100 * 39 = 13900 -> 347 -> 208.
        {"increments", WHITE, {10000, 10000, 100, 100, 40}, 208},
        {"a lead shortens black's budget", BLACK, {120000, 60000, 0, 0, 40}, 432},
        {"more than 32 bits", WHITE, {3000000000LL, 3000000000LL, 0, 0, 40}, 90000000},
        {"huge increments", WHITE, {1000, 1000, 4000000000LL, 4000000000LL, 40}, 500},
    };
    for (const BudgetCase& c : cases) EXPECT_EQ(search_time_budget(c.side, &c.limits), c.budget) << c.name;
}

TEST(TimeBudget, MoveOverheadComesOffTheMoversClockAndFarBehindSidesFallBackToHalfTheirOwn) {
    struct OverheadCase {
        const char* name;
        int side;
        SearchClock limits;  // wtime, btime, winc, binc, movestogo
        int64_t overhead;
        uint32_t budget;
    };
    const OverheadCase cases[] = {
        // Far behind: the share is below 100 ms, so each side thinks half its own clock.
        {"black far behind", BLACK, {600000, 1000, 0, 0, 40}, 0, 500},
        {"white far behind", WHITE, {1000, 600000, 0, 0, 40}, 0, 500},
        {"black far behind, overhead", BLACK, {600000, 10000, 0, 0, 40}, 2000, 4000},
        {"white far behind, overhead", WHITE, {10000, 600000, 0, 0, 40}, 2000, 4000},
        // 60000 for white: (60000 - 50) / 40 -> 1498 -> 898 (901 without).
        {"even clocks, white", WHITE, {60100, 60100, 0, 0, 40}, 100, 898},
        // 60000 for black: (60000 + (60000 - 60100 - 901) / 2) / 40 -> 1487 -> 892 (894 without).
        {"even clocks, black", BLACK, {60100, 60100, 0, 0, 40}, 100, 892},
        {"one move to go", WHITE, {1000, 1000, 0, 0, 1}, 200, 640},
        // A clock the overhead uses up leaves no time: the move comes at once.
        {"overhead past the clock", WHITE, {300, 300, 0, 0, 40}, 500, 0},
        {"overhead past the clock, black", BLACK, {300, 300, 0, 0, 40}, 500, 0},
        {"clock under 100 ms", WHITE, {80, 80, 0, 0, 40}, 50, 15},
    };
    for (const OverheadCase& c : cases)
        EXPECT_EQ(search_time_budget(c.side, &c.limits, c.overhead), c.budget) << c.name;
    // A movetime loses the overhead the same way.
    EXPECT_EQ(search_less_overhead(1000, 0), 1000);
    EXPECT_EQ(search_less_overhead(1000, 300), 700);
    EXPECT_EQ(search_less_overhead(250, 300), 0);
    EXPECT_EQ(search_less_overhead(300, 300), 0);
}

TEST(TimeBudget, GoLineFillsTheClockValues) {
    // The text after "go" in clock mode, the values it gives (missing ones keep
    // their defaults) and the budget they lead to.
    struct GoCase {
        const char* text;
        SearchClock limits;  // wtime, btime, winc, binc, movestogo
        int side;
        uint32_t budget;
    };
    const GoCase cases[] = {
        // 40 moves to go when movestogo is missing: 20000 / 40 -> 500 -> 300 ms.
        {"wtime 20000 btime 20000", {20000, 20000, 0, 0, 40}, WHITE, 300},
        {"btime 20000 wtime 20000 movestogo 10", {20000, 20000, 0, 0, 10}, WHITE, 1200},
        {"wtime 60000 btime 30000 winc 1000 binc 500", {60000, 30000, 1000, 500, 40}, WHITE, 1855},
        {"binc 500 winc 1000 btime 30000 wtime 60000", {60000, 30000, 1000, 500, 40}, BLACK, 357},
        {"ponder wtime 1000 btime 1000 movestogo 1", {1000, 1000, 0, 0, 1}, BLACK, 800},
        // No clock values at all, and keywords without a number.
        {"", {0, 0, 0, 0, 40}, WHITE, 0},
        {"wtime btime 9000 movestogo soon", {0, 9000, 0, 0, 40}, BLACK, 202},
    };
    for (const GoCase& c : cases) {
        SCOPED_TRACE(c.text);
        const SearchClock limits = uci_go_clock(c.text);
        EXPECT_EQ(limits.wtime, c.limits.wtime);
        EXPECT_EQ(limits.btime, c.limits.btime);
        EXPECT_EQ(limits.winc, c.limits.winc);
        EXPECT_EQ(limits.binc, c.limits.binc);
        EXPECT_EQ(limits.movestogo, c.limits.movestogo);
        EXPECT_EQ(search_time_budget(c.side, &limits), c.budget);
    }
}

TEST(TimeBudget, NegativeClocksCountAsZeroAndMovestogoAsOne) {
    // Pairs of clock values that must give the same budget for both sides.
    struct Pair {
        const char* name;
        SearchClock given;
        SearchClock same_as;
    };
    const Pair pairs[] = {
        {"negative white clock", {-1000, 60000, 0, 0, 40}, {0, 60000, 0, 0, 40}},
        {"negative black clock", {60000, -1, 0, 0, 40}, {60000, 0, 0, 0, 40}},
        {"negative increments", {60000, 60000, -500, -500, 40}, {60000, 60000, 0, 0, 40}},
        {"both negative", {-5, -5, -5, -5, 40}, {0, 0, 0, 0, 40}},
        {"movestogo 0", {1000, 2000, 0, 0, 0}, {1000, 2000, 0, 0, 1}},
        {"negative movestogo", {1000, 2000, 50, 50, -7}, {1000, 2000, 50, 50, 1}},
        // Values past about two years (2^36 ms) or 2^16 moves count as those bounds (no overflow).
        {"huge black increment", {1000, 1000, 10, INT64_MAX, 40}, {1000, 1000, 10, int64_t(1) << 36, 40}},
        {"huge everything",
         {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX},
         {int64_t(1) << 36, int64_t(1) << 36, int64_t(1) << 36, int64_t(1) << 36, int64_t(1) << 16}},
    };
    for (const Pair& p : pairs)
        for (int side : {WHITE, BLACK})
            EXPECT_EQ(search_time_budget(side, &p.given), search_time_budget(side, &p.same_as))
                << p.name << " side " << side;
    const SearchClock zero_moves{1000, 2000, 0, 0, 0};
    EXPECT_EQ(search_time_budget(WHITE, &zero_moves), 800u);
    EXPECT_EQ(search_time_budget(BLACK, &zero_moves), 1600u);
    const SearchClock negative{-60000, -60000, 0, 0, 40};
    EXPECT_EQ(search_time_budget(WHITE, &negative), 0u);
    EXPECT_EQ(search_time_budget(BLACK, &negative), 0u);
}

// A shared record with its main thread prepared for a search record: no
// nodes of other threads to count, and the record's stop test to poll.
struct StopTests : testing::Test {
    HashTable* table = hash_new(1);
    SearchShared* shared = search_shared_new(table);
    Search* search = new Search();
    SearchThread* t = search_thread(shared, 0);

    StopTests() {
        search_limits_reset(search, shared);
        search_thread_prepare(t, search);
    }
    ~StopTests() override {
        delete search;
        search_shared_free(shared);
        hash_free(table);
    }
};

TEST_F(StopTests, LimitsAndTheFlag) {
    auto ask = [this] { return search_should_stop(t); };
    shared->stop.store(0);
    search_limits_reset(search, shared);
    EXPECT_EQ(ask(), 0);
    shared->stop.store(1);
    EXPECT_EQ(ask(), 1);
    shared->stop.store(0);

    // Depth limit 1: no during iteration 1, yes (and the flag raised) from iteration 2.
    search_limits_set_depth(search, 1);
    t->depth = 1;
    EXPECT_EQ(ask(), 0);
    t->depth = 2;
    EXPECT_EQ(ask(), 1);
    EXPECT_EQ(shared->stop.load(), 1);
    t->depth = 1;
    EXPECT_EQ(ask(), 1);  // once raised, the flag decides
    shared->stop.store(0);

    // Node limit 1000: no up to 1000 nodes, yes from 1001.
    search_limits_reset(search, shared);
    search_limits_set_depth(search, SEARCH_DEFAULT_DEPTH);
    search_limits_set_nodes(search, 1000);
    t->depth = 1;
    t->nodes.store(1000);
    EXPECT_EQ(ask(), 0);
    t->nodes.store(1001);
    EXPECT_EQ(ask(), 1);
    EXPECT_EQ(shared->stop.load(), 1);

    // Deadline: a future one never stops; a past one stops at the next clock
    // look (every 256 nodes) without any timer, and the depth limit still holds.
    shared->stop.store(0);
    search_limits_reset(search, shared);
    search_limits_set_depth(search, SEARCH_DEFAULT_DEPTH);
    search_limits_set_deadline(search, platform_time_us() + int64_t(3600) * 1000000);
    t->depth = 1;
    t->nodes.store(512);
    EXPECT_EQ(ask(), 0);
    search_limits_set_deadline(search, platform_time_us() - 1);
    t->nodes.store(513);
    EXPECT_EQ(ask(), 0);
    t->nodes.store(768);
    EXPECT_EQ(ask(), 1);
    EXPECT_EQ(shared->stop.load(), 1);
    shared->stop.store(0);
    search_limits_set_depth(search, 1);
    search_limits_set_deadline(search, platform_time_us() + int64_t(3600) * 1000000);
    t->depth = 2;
    EXPECT_EQ(ask(), 1);
    shared->stop.store(0);

    // A stop raised from outside ends every kind of search.
    for (SearchStopTest test :
         {search_stop_test_flag, search_stop_test_depth, search_stop_test_nodes, search_stop_test_deadline}) {
        search_limits_reset(search, shared);
        search_limits_set_depth(search, SEARCH_DEFAULT_DEPTH);
        search_limits_set_nodes(search, 1u << 30);
        shared->stop.store(1);
        EXPECT_EQ(test(t), 1);
    }
    shared->stop.store(0);
    search_limits_reset(search, shared);
}

TEST_F(StopTests, NodeCapOfTheFuzzBuildsStopsEveryKindOfSearch) {
    auto ask = [this] { return search_should_stop(t); };
    shared->node_cap = 64;
    // Each kind: set up, then no stop at the cap and a stop one node past it.
    struct Kind {
        const char* name;
        void (*set_up)(Search*);
    };
    const Kind kinds[] = {
        {"flag only", [](Search*) {}},
        {"depth", [](Search* s) { search_limits_set_depth(s, SEARCH_DEFAULT_DEPTH); }},
        {"nodes", [](Search* s) { search_limits_set_nodes(s, 1u << 30); }},
    };
    for (const Kind& kind : kinds) {
        shared->stop.store(0);
        search_limits_reset(search, shared);
        kind.set_up(search);
        t->depth = 1;
        t->nodes.store(64);
        EXPECT_EQ(ask(), 0) << kind.name;
        t->nodes.store(65);
        EXPECT_EQ(ask(), 1) << kind.name;
        EXPECT_EQ(shared->stop.load(), 1) << kind.name;
    }
    // Under the cap the kind's own limit still applies.
    shared->stop.store(0);
    search_limits_reset(search, shared);
    search_limits_set_nodes(search, 10);
    t->nodes.store(11);
    EXPECT_EQ(ask(), 1);
    shared->node_cap = 0;
    shared->stop.store(0);
    search_limits_reset(search, shared);
    EXPECT_EQ(search->stop_test.load(), &search_stop_test_flag);
}

}  // namespace
