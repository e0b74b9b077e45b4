// Search control state shared by the front end and the search thread: the
// stop flag, the counters, the limits and the stop test every node polls.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr uint32_t SEARCH_DEFAULT_DEPTH = 40;

using SearchStopTest = int (*)();

extern std::atomic<int32_t> search_stop;
extern std::atomic<uint64_t> search_nodes;
extern std::atomic<uint32_t> search_iteration_depth;
extern std::atomic<uint32_t> search_depth_limit;
extern std::atomic<uint64_t> search_node_limit;
extern std::atomic<SearchStopTest> search_stop_test;
// Monotonic time (GLib microseconds) at which a timed search stops itself; 0
// when the search has no time limit.
extern std::atomic<int64_t> search_deadline;
// Test and fuzzing hook, 0 (no cap) in the engine: when set, every search also
// stops once its node counter passes this many nodes. Set it before any search.
extern uint64_t search_node_cap;

// Zeroes the counters, limits and deadline and selects the flag-only stop test.
void search_limits_reset();

// Sets the deepest iteration and selects the depth stop test.
void search_limits_set_depth(uint32_t depth);

// Sets the node budget and selects the node stop test.
void search_limits_set_nodes(uint64_t nodes);

// Keeps the depth test and adds a deadline the search thread checks itself,
// so that a timed search ends on time even when the main loop is slow to wake.
void search_limits_set_deadline(int64_t deadline);

// The stop flag alone.
int search_stop_test_flag();

// Stops once the iteration in progress is past the depth limit.
int search_stop_test_depth();

// The depth test, and a look at the clock every 256 nodes.
int search_stop_test_deadline();

// Stops once the node counter is past the node limit.
int search_stop_test_nodes();

// Adds one node to the counter (only the search thread counts).
inline void search_count_node() {
    search_nodes.store(search_nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Asks the current stop test.
inline int search_should_stop() { return search_stop_test.load(std::memory_order_relaxed)(); }
