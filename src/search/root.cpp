// Root search: the root move list, iterative deepening, aspiration windows
// and the null-window test for moves outside the principal variations.
#include "eval.h"
#include "fatal.h"
#include "output.h"
#include "search.h"

void search_root_moves(SearchThread* thread, Position* position, RootMoveList* root) {
    root->count = 0;
    root->pv_count = 0;
    root->shown_first = MOVE_NULL;
    MoveList list;
    // 1. Legal captures and promotions in generation order.
    movegen_captures(position, &list);
    for (int i = 0; i < list.count; ++i)
        if (move_make(position, list.moves[i])) {
            move_unmake(position);
            root->moves[root->count++] = RootMove{list.moves[i], 0, 0, 0, HASH_EXACT, false, {MOVE_NULL}, 0};
        }
    // 2. Quiet moves by history score, highest first, stable among equals.
    movegen_quiet(position, &list, thread->history);
    for (int pass = 0; pass < list.count; ++pass)
        for (int j = list.count - 1; j > pass; --j)
            if (list.scores[j - 1] < list.scores[j]) {
                Move m = list.moves[j];
                list.moves[j] = list.moves[j - 1];
                list.moves[j - 1] = m;
                int32_t s = list.scores[j];
                list.scores[j] = list.scores[j - 1];
                list.scores[j - 1] = s;
            }
    // 3. Legal quiet moves in that order.
    for (int i = 0; i < list.count; ++i)
        if (move_make(position, list.moves[i])) {
            move_unmake(position);
            root->moves[root->count++] = RootMove{list.moves[i], 0, 0, 0, HASH_EXACT, false, {MOVE_NULL}, 0};
        }
    // 4. Under go searchmoves, only the moves named; all when none of them is here.
    const SearchMoveFilter& filter = thread->search->move_filter;
    if (filter.count > 0) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < root->count; ++i)
            for (uint32_t j = 0; j < filter.count; ++j)
                if (root->moves[i].move == filter.moves[j]) {
                    root->moves[kept++] = root->moves[i];
                    break;
                }
        if (kept > 0) root->count = kept;
    }
}

uint64_t search_nps(const SearchShared* shared, double seconds) {
    return seconds > 0 ? uint64_t(double(search_nodes_total(shared)) / seconds) : 0;
}

// Records one search of a root entry: its score, the kind of bound the
// window gave it, the iteration depth and the selective depth (never below
// the depth: table cut-offs can end every line early).
static void search_record(SearchThread* thread, RootMove* entry, int score, int depth, uint8_t bound) {
    entry->score = score;
    entry->depth = depth;
    entry->bound = bound;
    entry->reported = false;
    entry->seldepth = thread->seldepth > uint32_t(depth) ? thread->seldepth : uint32_t(depth);
}

// The kind of score v is in the window (alpha, beta): outside it only a
// bound, except a mate score, which nothing can pass.
static uint8_t search_bound(int v, int alpha, int beta) {
    if (v <= alpha && v > -SEARCH_MATE) return HASH_UPPER;
    if (v >= beta && v < SEARCH_MATE) return HASH_LOWER;
    return HASH_EXACT;
}

// Moves the entry at k up to index i, shifting i..k-1 down by one.
static void search_move_entry(RootMoveList* root, uint32_t k, uint32_t i) {
    RootMove entry = root->moves[k];
    for (uint32_t j = k; j > i; --j) root->moves[j] = root->moves[j - 1];
    root->moves[i] = entry;
}

// Index of the first entry below `limit` that scores less than v, or `limit`.
static uint32_t search_rank_of(const RootMoveList* root, int v, uint32_t limit) {
    uint32_t i = 0;
    while (i < limit && v <= root->moves[i].score) ++i;
    return i;
}

// Puts the line at k (k < pv_count) where its new score belongs among the
// lines: up past every line it beats, or down past every searched line that
// beats it.
// The lines thus stay in score order, and the last is always the lowest.
// Returns its new index.
static uint32_t search_place_line(RootMoveList* root, uint32_t k) {
    int v = root->moves[k].score;
    uint32_t i = search_rank_of(root, v, k);
    if (i < k) {
        search_move_entry(root, k, i);
        return i;
    }
    // Down, but never below a move not searched yet (its score is no score):
    // the first entry must always be a searched move, the one to play.
    uint32_t j = k;
    while (j + 1 < root->pv_count && root->moves[j + 1].depth > 0 && root->moves[j + 1].score > v) ++j;
    if (j > k) {
        RootMove entry = root->moves[k];
        for (uint32_t m = k; m < j; ++m) root->moves[m] = root->moves[m + 1];
        root->moves[j] = entry;
    }
    return j;
}

// Searches the line at k with aspiration windows; the root move is made.
static void search_aspiration(SearchThread* thread, Position* position, RootMoveList* root, uint32_t k, int depth,
                              int alpha, int beta, int delta, bool failed_high) {
    bool failed_low = false;
    for (;;) {
        // 1-2. Search; an interrupted result is discarded.
        int v = -search_alpha_beta(thread, position, -beta, -alpha, depth - 1, 1, 0);
        if (search_should_stop(thread)) return;
        // 3. Record it: outside the window it is only a bound. A move that
        //    failed high and then low at the same value has no exact score
        //    either: both values are window edges the table's bounds gave.
        RootMove* entry = &root->moves[k];
        search_record(thread, entry, v, depth, search_bound(v, alpha, beta));
        search_collect_pv(thread, position, entry, depth);
        // 4. Keep the lines in score order.
        k = search_place_line(root, k);
        // 5. Report an exact score.
        if (thread->index == 0) search_report(thread, root, k);
        // 6-9. Done, or widen the window on the side that failed.
        if (v == SEARCH_MATE) return;
        if (v < beta && v > alpha) return;
        if ((v <= alpha && failed_high) || (v >= beta && failed_low)) {
            // It failed both ways and its score is only a bound. One line
            // alone stops here; several lines are put in order by their
            // scores, so they search it once more with the full window.
            if (root->pv_count == 1) return;
            alpha = -SEARCH_INFINITY;
            beta = SEARCH_INFINITY;
        } else if (v <= alpha) {
            delta *= 2;
            beta = v;
            alpha = v - delta < -SEARCH_INFINITY ? -SEARCH_INFINITY : v - delta;
            failed_low = true;
        } else {
            delta *= 2;
            alpha = v;
            beta = v + delta > SEARCH_INFINITY ? SEARCH_INFINITY : v + delta;
            failed_high = true;
        }
    }
}

// Tests a root move outside the lines against the lowest line's score and
// brings it in (then searches it fully) when it beats that score.
static void search_null_window(SearchThread* thread, Position* position, RootMoveList* root, uint32_t k, int depth) {
    int t = root->moves[root->pv_count - 1].score;
    // 1-2. Null-window search.
    int v = -search_alpha_beta(thread, position, -t - 1, -t, depth - 1, 1, 0);
    if (search_should_stop(thread)) return;
    // 3. Record the bound it proved.
    RootMove* entry = &root->moves[k];
    search_record(thread, entry, v, depth, search_bound(v, t, t + 1));
    // 4. Not better than the lowest line.
    if (v <= t) return;
    // 5. It enters the lines and the lowest line drops out.
    uint32_t i = search_rank_of(root, v, root->pv_count);
    search_move_entry(root, k, i);
    k = i;
    search_collect_pv(thread, position, &root->moves[k], depth);
    // 6. Full search from the failed-high window.
    int beta = v + 4 > SEARCH_INFINITY ? SEARCH_INFINITY : v + 4;
    search_aspiration(thread, position, root, k, depth, v, beta, 4, true);
}

void search_root(SearchThread* thread, Position* position, RootMoveList* root, int depth) {
    // 1. Count the root node.
    search_count_node(thread);
    thread->seldepth = 0;
    // 2. A root without moves never reaches the search.
    if (root->count == 0) fatal_error("Illegal position: can not make any move!\n");
    // 3. Every root move, in the order the last iteration left (lines move
    //    up and down while they are searched, so the order is kept aside).
    Move order[MOVELIST_CAPACITY] = {};
    for (uint32_t n = 0; n < root->count; ++n) order[n] = root->moves[n].move;
    for (uint32_t n = 0; n < root->count; ++n) {
        if (search_should_stop(thread)) return;
        if (depth > 9 && thread->index == 0) search_print_currmove(int(n) + 1, order[n]);
        uint32_t k = 0;
        while (k + 1 < root->count && root->moves[k].move != order[n]) ++k;
        if (!move_make(position, order[n])) fatal_error("Wrong move!\n");
        thread->seldepth = 0;
        if (k < root->pv_count) {
            int s = root->moves[k].score;
            search_aspiration(thread, position, root, k, depth, s - 1, s + 1, 2, false);
        } else {
            search_null_window(thread, position, root, k, depth);
        }
        move_unmake(position);
    }
}

// Gives a helper the main thread's root: its position and its root list, in
// its order, with one line; odd helpers start one iteration deeper, so that
// the threads do not all search the same depth at the same time.
static void search_helper_prepare(SearchThread* helper, const SearchThread* main) {
    position_copy(&helper->position, &main->position);
    helper->root = main->root;
    helper->root.pv_count = 1;
    helper->depth = 2 + uint32_t(helper->index & 1);
}

// Starts the helpers on the main thread's root.
static void search_helpers_join(const SearchThread* main) {
    SearchShared* shared = main->shared;
    for (int i = 1; i < search_thread_count(shared); ++i) search_helper_prepare(search_thread(shared, i), main);
    search_helpers_start(shared);
}

// The test the main thread polls during its first iteration: none stops it.
static int search_stop_test_none(SearchThread*) { return 0; }
static const std::atomic<SearchStopTest> SEARCH_NO_STOP{search_stop_test_none};

void search_iterate(SearchThread* thread, Position* position, RootMoveList* root) {
    const bool main = thread->index == 0;
    for (;;) {
        // 1-2. Announce and search one iteration. The main thread's first
        //    iteration always completes (a few thousand nodes at most), so
        //    that the move played is a searched one and a line names it,
        //    however early stop, the clock or a node limit comes; the
        //    limits it passed over stop the search at the first poll after it.
        uint32_t depth = thread->depth;
        if (main) output_printf("info depth %u\n", depth);
        const bool first = main && depth == 1;
        if (first) thread->stop_test = &SEARCH_NO_STOP;
        search_root(thread, position, root, int(depth));
        if (first) thread->stop_test = &thread->search->stop_test;
        if (main) search_report_final(thread, root);
        // 3. Stopped.
        if (search_should_stop(thread)) return;
        // 4. Stop at a mate for either side.
        if (root->moves[0].score == SEARCH_MATE || root->moves[0].score == -SEARCH_MATE) return;
        // 5-6. Next depth; report the completed iteration.
        thread->depth = depth + 1;
        if (main) {
            const SearchShared* shared = thread->shared;
            double seconds = search_seconds(thread);
            output_printf("info time %llu nodes %llu nps %llu hashfull %u\n", search_milliseconds(seconds),
                          (unsigned long long)search_nodes_total(shared),
                          (unsigned long long)search_nps(shared, seconds), search_hash_full_permille(shared));
        }
        // 7. Depth limit.
        if (depth + 1 > thread->search->depth_limit.load(std::memory_order_relaxed)) return;
        // The helpers join after the first iteration, so that the main
        // thread always has a searched move, whatever limit their nodes
        // use up while it waits for a core.
        if (main && thread->helpers_pending) {
            thread->helpers_pending = false;
            search_helpers_join(thread);
        }
    }
}

void search_thread_prepare(SearchThread* thread, Search* search) {
    thread->search = search;
    thread->stop_test = thread->index == 0 ? &search->stop_test : &search->helper_test;
    thread->nodes.store(0, std::memory_order_relaxed);
    thread->hash_taken.store(0, std::memory_order_relaxed);
    thread->other_nodes = 0;
    thread->seldepth = 0;
    search_history_clear(thread);
}

void search_helper_run(SearchThread* helper) {
    if (helper->depth <= helper->search->depth_limit.load(std::memory_order_relaxed))
        search_iterate(helper, &helper->position, &helper->root);
}

void search_run(SearchThread* thread, Search* search, const Position* position) {
    // 1. The clock, the threads' records, a new table generation and the root list.
    search->start_time = platform_time_us();
    SearchShared* shared = thread->shared;
    int threads = search_thread_count(shared);
    for (int i = 0; i < threads; ++i) search_thread_prepare(search_thread(shared, i), search);
    hash_new_generation(shared->table);
    Position* root_position = &thread->position;
    if (root_position != position) position_copy(root_position, position);
    RootMoveList* root = &thread->root;
    search_root_moves(thread, root_position, root);
    // A playing level searches enough lines to choose its move from.
    uint32_t multipv = search->multipv < search->level_lines ? search->level_lines : search->multipv;
    root->pv_count = multipv < root->count ? multipv : root->count;
    thread->depth = 1;
    // 2. Nothing to search, depth 0, or the deepening with every helper.
    if (root->count == 0) {
        search_print_no_move(root_position);
    } else if (search->depth_limit.load(std::memory_order_relaxed) == 0) {
        eval_evaluate(thread->eval_cache, root_position);  // the value is not used
    } else {
        // A single legal move in a game under the clocks is played at once,
        // after a depth-1 search that reports it; any other limit searches
        // it as any root, so that analysis shows what it leads to.
        if (root->count == 1 && search->clock_game && search->deadline.load(std::memory_order_relaxed) != 0)
            search->depth_limit.store(1, std::memory_order_relaxed);
        // A playing level (its lines set) searches alone: its node budget
        // split among threads bought less play than in one, so Threads would
        // weaken it, and would change its moves.
        const bool helpers = threads > 1 && root->count > 1 && search->level_lines == 0;
        thread->helpers_pending = helpers;
        search_iterate(thread, root_position, root);
        // 3. The main thread's result is the search's: the helpers (when
        //    they joined) stop.
        if (helpers && !thread->helpers_pending) {
            shared->stop.store(1, std::memory_order_relaxed);
            search_helpers_wait(shared);
        }
        thread->helpers_pending = false;
        // 4. Among mates, the shortest for the winner and the longest
        //    defence for the loser; a changed line is shown.
        search_choose_mate(thread, root_position, root);
        search_report_final(thread, root);
    }
}
