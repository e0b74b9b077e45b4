// Quiescence search and the move picker.
#include "eval.h"
#include "search.h"

// One bubbling pass brings the best remaining score to `next`; equal scores
// keep their generation order. Every entry from `next` up to the lowest swap
// is then in its final place, and all of them when nothing moved.
static inline void search_sort_pass(MoveList* list) {
    int lowest = list->count;
    for (int j = list->count - 1; j > list->next; --j) {
        if (list->scores[j - 1] < list->scores[j]) {
            Move m = list->moves[j];
            list->moves[j] = list->moves[j - 1];
            list->moves[j - 1] = m;
            int32_t s = list->scores[j];
            list->scores[j] = list->scores[j - 1];
            list->scores[j - 1] = s;
            lowest = j - 1;
        }
    }
    list->sorted_to = lowest == list->count ? lowest : lowest + 1;
}

// Makes the next legal move in score order; with PREFETCH it first starts
// loading the table slot of the move after it, from the board before the move.
template <bool PREFETCH>
static inline int search_pick(Position* position, MoveList* list, const HashTable* table) {
    while (list->next < list->count) {
        if (list->sorted_to <= list->next) search_sort_pass(list);
        Move m = list->moves[list->next++];
        if (PREFETCH && list->next < list->count) {
            if (list->sorted_to <= list->next) search_sort_pass(list);
            hash_prefetch(table, move_key_after(position, list->moves[list->next]));
        }
        if (move_make(position, m)) return 1;
    }
    return 0;
}

int search_next_move(Position* position, MoveList* list) { return search_pick<false>(position, list, nullptr); }

int search_next_move_prefetch(Position* position, MoveList* list, const HashTable* table) {
    return search_pick<true>(position, list, table);
}

int search_quiescence(SearchThread* thread, Position* position, int alpha, int beta, unsigned ply) {
    // 1-2. Count the node and poll the stop test.
    search_count_node(thread);
    if (search_should_stop(thread)) return -SEARCH_MATE;
    // 3. Selective depth.
    if (ply > thread->seldepth) thread->seldepth = ply;
    // 4-5. Stand pat.
    int stand_pat = eval_evaluate(thread->eval_cache, position);
    if (stand_pat > alpha) {
        if (stand_pat >= beta) return stand_pat;
        alpha = stand_pat;
    }
    if (position->ply >= POSITION_MAX_PLY - 8) return alpha;
    // 6-7. Every legal capture and promotion.
    MoveList list;
    movegen_captures(position, &list);
    while (search_next_move(position, &list)) {
        int score = -search_quiescence(thread, position, -beta, -alpha, ply + 1);
        move_unmake(position);
        if (score > alpha) {
            if (score >= beta) return score;
            alpha = score;
        }
    }
    // 8.
    return alpha;
}
