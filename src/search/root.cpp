// Root search: the root move list, iterative deepening, aspiration windows
// and the null-window test for moves outside the principal variations.
#include "eval.h"
#include "fatal.h"
#include "output.h"
#include "search.h"

std::atomic<int32_t> search_multipv{1};

void search_set_multipv(int value) { search_multipv.store(value, std::memory_order_relaxed); }

void search_root_moves(Position* position, RootMoveList* root) {
    root->count = 0;
    root->pv_count = 0;
    MoveList list;
    // 1. Legal captures and promotions in generation order.
    movegen_captures(position, &list);
    for (int i = 0; i < list.count; ++i)
        if (move_make(position, list.moves[i])) {
            move_unmake(position);
            root->moves[root->count++] = RootMove{list.moves[i], 0, 0, 0, 0, 0.0, 0, 0, {MOVE_NULL}};
        }
    // 2. Quiet moves by history score, highest first, stable among equals.
    movegen_quiet(position, &list, search_history);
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
            root->moves[root->count++] = RootMove{list.moves[i], 0, 0, 0, 0, 0.0, 0, 0, {MOVE_NULL}};
        }
}

// Nodes per second so far, 0 before any time has passed.
static uint64_t search_nps(double seconds) {
    return seconds > 0 ? uint64_t(double(search_nodes.load(std::memory_order_relaxed)) / seconds) : 0;
}

// Records the state of the search in a root entry after one of its searches.
static void search_record(RootMove* entry, int score, int depth, GTimer* timer) {
    double seconds = g_timer_elapsed(timer, nullptr);
    entry->score = score;
    entry->depth = depth;
    entry->time = seconds;
    entry->nps = search_nps(seconds);
    entry->nodes = search_nodes.load(std::memory_order_relaxed);
    entry->hashfull = hash_full_permille(search_table);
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

// Searches the root entry at k with aspiration windows; the root move is made.
static void search_aspiration(Position* position, RootMoveList* root, uint32_t k, int depth, int alpha, int beta,
                              int delta, bool failed_high, GTimer* timer) {
    bool failed_low = false;
    for (;;) {
        // 1-2. Search; an interrupted result is discarded.
        int v = -search_alpha_beta(position, -beta, -alpha, depth - 1, 1, 0);
        if (search_should_stop()) return;
        // 3. Record it.
        RootMove* entry = &root->moves[k];
        search_record(entry, v, depth, timer);
        entry->seldepth = search_seldepth;
        hash_get_pv(search_table, position, entry->pv);
        // 4. Move the entry up past every entry it beats.
        uint32_t i = search_rank_of(root, v, k);
        if (i < k) {
            search_move_entry(root, k, i);
            k = i;
        }
        // 5. Report.
        search_print_pv_lines(root);
        // 6-9. Done, or widen the window on the side that failed.
        if (v == SEARCH_MATE) return;
        if (v < beta && v > alpha) return;
        if (v <= alpha) {
            if (failed_high) return;
            delta *= 2;
            beta = v;
            alpha = v - delta < -SEARCH_INFINITY ? -SEARCH_INFINITY : v - delta;
            failed_low = true;
        } else {
            if (failed_low) return;
            delta *= 2;
            alpha = v;
            beta = v + delta > SEARCH_INFINITY ? SEARCH_INFINITY : v + delta;
            failed_high = true;
        }
    }
}

// Tests a root move outside the principal variations against threshold t and
// brings it in (then searches it fully) when it beats t.
static void search_null_window(Position* position, RootMoveList* root, uint32_t k, int depth, GTimer* timer) {
    int t = root->moves[root->pv_count - 1].score;
    // 1-2. Null-window search.
    int v = -search_alpha_beta(position, -t - 1, -t, depth - 1, 1, 0);
    if (search_should_stop()) return;
    // 3. Record score, depth and continuation.
    RootMove* entry = &root->moves[k];
    entry->score = v;
    entry->depth = depth;
    hash_get_pv(search_table, position, entry->pv);
    // 4. Not better than the last principal variation.
    if (v <= t) return;
    // 5. It enters the principal variations.
    uint32_t i = search_rank_of(root, v, root->pv_count);
    search_move_entry(root, k, i);
    k = i;
    search_record(&root->moves[k], v, depth, timer);
    search_print_pv_lines(root);
    // 6. Full search from the failed-high window.
    int beta = v + 4 > SEARCH_INFINITY ? SEARCH_INFINITY : v + 4;
    search_aspiration(position, root, k, depth, v, beta, 4, true, timer);
}

bool search_sort_pv(RootMoveList* root) {
    bool moved = false;
    // Insertion sort, highest score first; equal scores keep their order.
    for (uint32_t k = 1; k < root->pv_count; ++k) {
        uint32_t i = search_rank_of(root, root->moves[k].score, k);
        if (i < k) {
            search_move_entry(root, k, i);
            moved = true;
        }
    }
    return moved;
}

void search_root(Position* position, RootMoveList* root, int depth, GTimer* timer) {
    // 1. Count the root node.
    search_count_node();
    search_seldepth = 0;
    // 2. A root without moves never reaches the search.
    if (root->count == 0) fatal_error("Illegal position: can not make any move!\n");
    // 3. Every root move, in the order the last iteration left.
    for (uint32_t n = 0; n < root->count; ++n) {
        if (search_should_stop()) return;
        if (depth > 9) search_print_currmove(int(n) + 1, root->moves[n].move);
        if (!move_make(position, root->moves[n].move)) fatal_error("Wrong move!\n");
        search_seldepth = 0;
        if (n < root->pv_count) {
            int s = root->moves[n].score;
            search_aspiration(position, root, n, depth, s - 1, s + 1, 2, false, timer);
        } else {
            search_null_window(position, root, n, depth, timer);
        }
        move_unmake(position);
    }
}

void search_iterate(Position* position, RootMoveList* root, GTimer* timer) {
    for (;;) {
        // 1-2. Announce and search one iteration.
        uint32_t depth = search_iteration_depth.load(std::memory_order_relaxed);
        output_printf("info depth %u\n", depth);
        search_root(position, root, int(depth), timer);
        // 3. Stopped.
        if (search_should_stop()) return;
        // 4. Put the principal variations of the completed iteration in score
        //    order (a move that failed low was never moved down) and report
        //    them again when that changed their order. Then stop at a mate
        //    for either side.
        if (search_sort_pv(root)) search_print_pv_lines(root);
        if (root->moves[0].score == SEARCH_MATE || root->moves[0].score == -SEARCH_MATE) return;
        // 5-6. Next depth; report the completed iteration.
        search_iteration_depth.store(depth + 1, std::memory_order_relaxed);
        double seconds = g_timer_elapsed(timer, nullptr);
        output_printf("info time %llu nodes %llu nps %llu hashfull %u\n", search_milliseconds(seconds),
                      (unsigned long long)search_nodes.load(std::memory_order_relaxed),
                      (unsigned long long)search_nps(seconds), hash_full_permille(search_table));
        // 7. Depth limit.
        if (depth + 1 > search_depth_limit.load(std::memory_order_relaxed)) return;
    }
}

void search_run(Position* position, HashTable* table, RootMoveList* root, GTimer* timer) {
    search_table = table;
    search_history_clear();
    hash_clear(table);
    search_root_moves(position, root);
    uint32_t multipv = uint32_t(search_multipv.load(std::memory_order_relaxed));
    root->pv_count = multipv < root->count ? multipv : root->count;
    search_iteration_depth.store(1, std::memory_order_relaxed);
    if (search_depth_limit.load(std::memory_order_relaxed) == 0) {
        eval_evaluate(position);  // the value is not used
    } else if (root->count > 1) {
        search_iterate(position, root, timer);
    }
}
