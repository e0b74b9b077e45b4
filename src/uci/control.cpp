// Search control state and the stop tests.
#include "control.h"

#include <glib.h>

#include "search.h"

std::atomic<int32_t> search_stop{0};
std::atomic<uint32_t> search_iteration_depth{0};
std::atomic<uint32_t> search_depth_limit{0};
std::atomic<uint64_t> search_node_limit{0};
std::atomic<int64_t> search_deadline{0};
std::atomic<SearchStopTest> search_stop_test{search_stop_test_flag};
uint64_t search_node_cap = 0;
uint32_t search_level_lines = 0;
HashTable* search_table = nullptr;
std::atomic<int32_t> search_multipv{1};
SearchMoveFilter search_move_filter;

// The node cap of the search: the smaller of search_node_cap and a playing
// level's budget, 0 when neither is set. Written by go before the search starts.
static uint64_t search_cap = 0;
// The test a capped search runs before its own (set together with search_stop_test).
static std::atomic<SearchStopTest> search_capped_test{search_stop_test_flag};

// Whether all threads are past the node cap (then the flag is raised). The
// other threads' counts are summed every 256 nodes of this one.
static bool search_past_cap(SearchThread* thread) {
    uint64_t nodes = thread->nodes.load(std::memory_order_relaxed);
    if ((nodes & 255) == 0) thread->other_nodes = search_nodes_total() - nodes;
    if (nodes + thread->other_nodes <= search_cap) return false;
    search_stop.store(1, std::memory_order_relaxed);
    return true;
}

// Stops past the node cap, otherwise asks the selected test.
static int search_stop_test_capped(SearchThread* thread) {
    return search_past_cap(thread) ? 1 : search_capped_test.load(std::memory_order_relaxed)(thread);
}

// A helper's test under a node cap: the cap, then the node limit when go
// set one, else the flag.
static int search_stop_test_capped_helper(SearchThread* thread) {
    if (search_past_cap(thread)) return 1;
    if (search_capped_test.load(std::memory_order_relaxed) == search_stop_test_nodes)
        return search_stop_test_nodes(thread);
    return search_stop_test_flag(thread);
}

// Selects the stop test, behind the node cap when one is set.
static void search_select_test(SearchStopTest test) {
    if (search_cap == 0) {
        search_stop_test.store(test, std::memory_order_relaxed);
        return;
    }
    search_capped_test.store(test, std::memory_order_relaxed);
    search_stop_test.store(search_stop_test_capped, std::memory_order_relaxed);
}

void search_limits_reset() {
    search_iteration_depth.store(0, std::memory_order_relaxed);
    search_node_limit.store(0, std::memory_order_relaxed);
    search_depth_limit.store(0, std::memory_order_relaxed);
    search_deadline.store(0, std::memory_order_relaxed);
    search_level_lines = 0;
    search_cap = search_node_cap;
    search_select_test(search_stop_test_flag);
}

void search_limits_set_level(uint64_t nodes, uint32_t lines) {
    SearchStopTest test = search_stop_test.load(std::memory_order_relaxed);
    if (search_cap != 0) test = search_capped_test.load(std::memory_order_relaxed);
    search_cap = search_cap == 0 || nodes < search_cap ? nodes : search_cap;
    search_level_lines = lines;
    search_select_test(test);
}

void search_limits_set_depth(uint32_t depth) {
    search_depth_limit.store(depth, std::memory_order_relaxed);
    search_select_test(search_stop_test_depth);
}

void search_limits_set_deadline(int64_t deadline) {
    search_deadline.store(deadline, std::memory_order_relaxed);
    search_select_test(search_stop_test_deadline);
}

void search_limits_set_nodes(uint64_t nodes) {
    search_node_limit.store(nodes, std::memory_order_relaxed);
    search_select_test(search_stop_test_nodes);
}

SearchStopTest search_helper_stop_test() {
    SearchStopTest main_test = search_stop_test.load(std::memory_order_relaxed);
    if (main_test == search_stop_test_capped) return search_stop_test_capped_helper;
    return main_test == search_stop_test_nodes ? search_stop_test_nodes : search_stop_test_flag;
}

int search_stop_test_flag(SearchThread*) { return search_stop.load(std::memory_order_relaxed); }

int search_stop_test_depth(SearchThread*) {
    if (search_stop.load(std::memory_order_relaxed) == 0 &&
        search_iteration_depth.load(std::memory_order_relaxed) <= search_depth_limit.load(std::memory_order_relaxed))
        return 0;
    search_stop.store(1, std::memory_order_relaxed);
    return 1;
}

int search_stop_test_deadline(SearchThread* thread) {
    if (search_stop_test_depth(thread)) return 1;
    if ((thread->nodes.load(std::memory_order_relaxed) & 255) != 0 ||
        g_get_monotonic_time() < search_deadline.load(std::memory_order_relaxed))
        return 0;
    search_stop.store(1, std::memory_order_relaxed);
    return 1;
}

int search_stop_test_nodes(SearchThread* thread) {
    // The other threads' counts are summed every 256 nodes of this one; with
    // one thread there are none and the limit is exact. Every thread asks
    // this test under a node limit, so a thread that runs slow (a machine
    // with fewer cores than threads) does not let the others run on.
    uint64_t nodes = thread->nodes.load(std::memory_order_relaxed);
    if ((nodes & 255) == 0) thread->other_nodes = search_nodes_total() - nodes;
    if (search_stop.load(std::memory_order_relaxed) == 0 &&
        nodes + thread->other_nodes <= search_node_limit.load(std::memory_order_relaxed))
        return 0;
    search_stop.store(1, std::memory_order_relaxed);
    return 1;
}
