// Search control state: what every search thread of a search shares. The
// stop flag, the main thread's iteration depth, the limits and the deadline,
// the stop test the main thread polls, the table, the number of lines and
// the root moves of go searchmoves. Everything that belongs to one search
// thread (its node count, history, lines, caches) is in its SearchThread.
#pragma once

#include <atomic>
#include <cstdint>

#include "hash.h"
#include "move.h"

inline constexpr uint32_t SEARCH_DEFAULT_DEPTH = 40;

struct SearchThread;

// A stop test: whether the search should stop now; the thread asking is
// passed first.
using SearchStopTest = int (*)(SearchThread*);

extern std::atomic<int32_t> search_stop;
// Depth of the main thread's iteration in progress (the depth limit's counter).
extern std::atomic<uint32_t> search_iteration_depth;
extern std::atomic<uint32_t> search_depth_limit;
extern std::atomic<uint64_t> search_node_limit;
// The stop test the main thread polls; helper threads poll the flag alone.
extern std::atomic<SearchStopTest> search_stop_test;
// Monotonic time (GLib microseconds) at which a timed search stops itself; 0
// when the search has no time limit.
extern std::atomic<int64_t> search_deadline;
// Test and fuzzing hook, 0 (no cap) in the engine: when set, every search also
// stops once the nodes of all threads pass this many. Set it before any search.
extern uint64_t search_node_cap;
// Lines a search at a playing level searches at least (0 without a level);
// written by go before the search starts.
extern uint32_t search_level_lines;
// The table every search thread probes and stores into.
extern HashTable* search_table;
// Number of principal variations the next search reports.
extern std::atomic<int32_t> search_multipv;

// The root moves a search is restricted to (go searchmoves); count 0: all.
// Written by go before the search starts.
struct SearchMoveFilter {
    uint32_t count;
    Move moves[MOVELIST_CAPACITY];
};
extern SearchMoveFilter search_move_filter;

// Zeroes the counters, limits and deadline and selects the flag-only stop test.
void search_limits_reset();

// Sets the deepest iteration and selects the depth stop test.
void search_limits_set_depth(uint32_t depth);

// Sets the node budget and selects the node stop test.
void search_limits_set_nodes(uint64_t nodes);

// Caps the search at a playing level's node budget (all threads), on top of
// whatever limit go set, and has it search at least that many lines.
void search_limits_set_level(uint64_t nodes, uint32_t lines);

// Keeps the depth test and adds a deadline the search thread checks itself,
// so that a timed search ends on time even when the main loop is slow to wake.
void search_limits_set_deadline(int64_t deadline);

// The test the helper threads poll: the flag, and the node limit and the
// node cap, which count every thread, when the search has them (the depth
// and the clock are the main thread's).
SearchStopTest search_helper_stop_test();

// The stop flag alone.
int search_stop_test_flag(SearchThread* thread);

// Stops once the iteration in progress is past the depth limit.
int search_stop_test_depth(SearchThread* thread);

// The depth test, and a look at the clock every 256 nodes.
int search_stop_test_deadline(SearchThread* thread);

// Stops once the nodes of all threads are past the node limit.
int search_stop_test_nodes(SearchThread* thread);
