// The search record's limits, its stop tests and the hold on its bestmove.
#include "control.h"

#include <chrono>

#include "search.h"

// Whether all threads are past the search's node cap (then the flag is
// raised). The other threads' counts are summed every 256 nodes of this one.
static bool search_past_cap(SearchThread* thread) {
    uint64_t nodes = thread->nodes.load(std::memory_order_relaxed);
    if ((nodes & 255) == 0) thread->other_nodes = search_nodes_total(thread->shared) - nodes;
    if (nodes + thread->other_nodes <= thread->search->node_cap) return false;
    thread->shared->stop.store(1, std::memory_order_relaxed);
    return true;
}

// Stops past the node cap, otherwise asks the test behind the cap.
static int search_stop_test_capped(SearchThread* thread) {
    return search_past_cap(thread) ? 1 : thread->search->capped_test.load(std::memory_order_relaxed)(thread);
}

// A helper's test under a node cap: the cap, then the node limit when go
// set one, else the flag.
static int search_stop_test_capped_helper(SearchThread* thread) {
    if (search_past_cap(thread)) return 1;
    if (thread->search->capped_test.load(std::memory_order_relaxed) == search_stop_test_nodes)
        return search_stop_test_nodes(thread);
    return search_stop_test_flag(thread);
}

// Selects the main thread's stop test, behind the node cap when one is set,
// and the helpers' test that goes with it: the flag, and the node limit and
// the node cap, which count every thread, when the search has them (the
// depth and the clock are the main thread's).
static void search_select_test(Search* search, SearchStopTest test) {
    SearchStopTest helper = test == search_stop_test_nodes ? search_stop_test_nodes : search_stop_test_flag;
    if (search->node_cap == 0) {
        search->stop_test.store(test, std::memory_order_relaxed);
    } else {
        search->capped_test.store(test, std::memory_order_relaxed);
        search->stop_test.store(search_stop_test_capped, std::memory_order_relaxed);
        helper = search_stop_test_capped_helper;
    }
    search->helper_test.store(helper, std::memory_order_relaxed);
}

// The main thread's test as selected, the cap left aside.
static SearchStopTest search_selected_test(const Search* search) {
    return search->node_cap == 0 ? search->stop_test.load(std::memory_order_relaxed)
                                 : search->capped_test.load(std::memory_order_relaxed);
}

void search_limits_reset(Search* search, const SearchShared* shared) {
    search->depth_limit.store(0, std::memory_order_relaxed);
    search->node_limit = 0;
    search->clock_game = false;
    search->node_cap = shared->node_cap;
    search->deadline.store(0, std::memory_order_relaxed);
    search->multipv = 1;
    search->level_lines = 0;
    search->move_filter.count = 0;
    search->leveled = false;
    search->level = StrengthLevel{};
    search->ponder = SearchPonder{false, -1, false, false};
    search->expect_reply = false;
    {
        std::lock_guard<std::mutex> guard(search->lock);
        search->released = true;
        search->told_to_stop = false;
    }
    search_select_test(search, search_stop_test_flag);
}

void search_limits_set_level(Search* search, uint64_t nodes, uint32_t lines) {
    SearchStopTest test = search_selected_test(search);
    search->node_cap = search->node_cap == 0 || nodes < search->node_cap ? nodes : search->node_cap;
    search->level_lines = lines;
    search_select_test(search, test);
}

void search_limits_set_depth(Search* search, uint32_t depth) {
    search->depth_limit.store(depth, std::memory_order_relaxed);
    search_select_test(search, search_stop_test_depth);
}

void search_limits_set_deadline(Search* search, int64_t deadline) {
    search->deadline.store(deadline, std::memory_order_relaxed);
    search_select_test(search, search_stop_test_deadline);
}

void search_limits_set_nodes(Search* search, uint64_t nodes) {
    search->node_limit = nodes;
    search_select_test(search, search_stop_test_nodes);
}

int search_stop_test_flag(SearchThread* thread) { return thread->shared->stop.load(std::memory_order_relaxed); }

int search_stop_test_depth(SearchThread* thread) {
    std::atomic<int32_t>& stop = thread->shared->stop;
    if (stop.load(std::memory_order_relaxed) == 0 &&
        thread->depth <= thread->search->depth_limit.load(std::memory_order_relaxed))
        return 0;
    stop.store(1, std::memory_order_relaxed);
    return 1;
}

int search_stop_test_deadline(SearchThread* thread) {
    if (search_stop_test_depth(thread)) return 1;
    if ((thread->nodes.load(std::memory_order_relaxed) & 255) != 0 ||
        platform_time_us() < thread->search->deadline.load(std::memory_order_relaxed))
        return 0;
    thread->shared->stop.store(1, std::memory_order_relaxed);
    return 1;
}

int search_stop_test_nodes(SearchThread* thread) {
    // The other threads' counts are summed every 256 nodes of this one; with
    // one thread there are none. Every thread asks this test under a node
    // limit, so a thread that runs slow (a machine with fewer cores than
    // threads) does not let the others run on.
    uint64_t nodes = thread->nodes.load(std::memory_order_relaxed);
    if ((nodes & 255) == 0) thread->other_nodes = search_nodes_total(thread->shared) - nodes;
    std::atomic<int32_t>& stop = thread->shared->stop;
    if (stop.load(std::memory_order_relaxed) == 0 && nodes + thread->other_nodes <= thread->search->node_limit)
        return 0;
    stop.store(1, std::memory_order_relaxed);
    return 1;
}

void search_hold_set_released(Search* search, bool released) {
    {
        std::lock_guard<std::mutex> guard(search->lock);
        search->released = released;
    }
    if (released) search->signal.notify_all();
}

void search_hold_tell_stop(Search* search) {
    {
        std::lock_guard<std::mutex> guard(search->lock);
        search->told_to_stop = true;
        search->released = true;
    }
    search->signal.notify_all();
}

void search_hold_wait_release(Search* search) {
    std::unique_lock<std::mutex> guard(search->lock);
    search->signal.wait(guard, [search] { return search->released; });
}

void search_hold_pause(Search* search, uint32_t milliseconds) {
    int64_t deadline = search->deadline.load(std::memory_order_relaxed);
    if (deadline == 0 || milliseconds == 0) return;
    int64_t now = platform_time_us();
    int64_t until = now + int64_t(milliseconds) * 1000;
    if (until > deadline) until = deadline;
    if (until <= now) return;
    std::unique_lock<std::mutex> guard(search->lock);
    search->signal.wait_for(guard, std::chrono::microseconds(until - now), [search] { return search->told_to_stop; });
}
