// The alpha-beta search below the root.
#include "eval.h"
#include "search.h"

// Starts an empty line at the node `ply` plies below the root moves.
static inline void search_pv_clear(SearchThread* thread, unsigned ply) {
    if (thread->keeps_lines && ply < SEARCH_PV_PLIES) thread->lines->pv.length[ply] = 0;
}

// Keeps the line of an exact result of the node `ply` plies below the root
// moves, searched to `depth`, in the line cache under the node's key.
static inline void search_pv_remember(SearchThread* thread, unsigned ply, uint64_t key, int depth) {
    if (!thread->keeps_lines || ply >= SEARCH_PV_PLIES) return;
    SearchPvCacheEntry* slot = &thread->lines->pv_cache.entries[key % SEARCH_PV_CACHE_SIZE];
    // A shallower search of the same position (internal iterative deepening)
    // keeps the deeper line.
    if (slot->key == key && slot->depth > depth) return;
    slot->key = key;
    slot->depth = depth;
    slot->length = thread->lines->pv.length[ply];
    for (unsigned i = 0; i < slot->length; ++i) slot->moves[i] = thread->lines->pv.moves[ply][i];
}

// The line of the node `ply` plies below the root moves, cut off by an exact
// table entry, is the line the cache keeps for its key (none when it has none).
static inline void search_pv_recall(SearchThread* thread, unsigned ply, uint64_t key) {
    if (!thread->keeps_lines || ply >= SEARCH_PV_PLIES) return;
    const SearchPvCacheEntry* slot = &thread->lines->pv_cache.entries[key % SEARCH_PV_CACHE_SIZE];
    if (slot->key != key) return;
    thread->lines->pv.length[ply] = slot->length;
    for (unsigned i = 0; i < slot->length; ++i) thread->lines->pv.moves[ply][i] = slot->moves[i];
}

// The line of the node `ply` plies below the root moves starts with the move
// a table bound gave: the cached line of the node when it starts so, else
// the move alone.
static inline void search_pv_single(SearchThread* thread, unsigned ply, Move m, uint64_t key) {
    if (!thread->keeps_lines || ply >= SEARCH_PV_PLIES) return;
    const SearchPvCacheEntry* slot = &thread->lines->pv_cache.entries[key % SEARCH_PV_CACHE_SIZE];
    if (slot->key == key && slot->length > 0 && slot->moves[0] == m) {
        search_pv_recall(thread, ply, key);
        return;
    }
    thread->lines->pv.moves[ply][0] = m;
    thread->lines->pv.length[ply] = 1;
}

// The line of the node `ply` plies below the root moves becomes m followed by
// the line of the child that m leads to (cut at SEARCH_MAX_PV moves).
static inline void search_pv_update(SearchThread* thread, unsigned ply, Move m) {
    if (!thread->keeps_lines || ply >= SEARCH_PV_PLIES) return;
    Move* row = thread->lines->pv.moves[ply];
    row[0] = m;
    unsigned n = 0;
    if (ply + 1 < SEARCH_PV_PLIES) {
        n = thread->lines->pv.length[ply + 1];
        if (n > unsigned(SEARCH_MAX_PV) - 1) n = SEARCH_MAX_PV - 1;
        const Move* child = thread->lines->pv.moves[ply + 1];
        for (unsigned i = 0; i < n; ++i) row[i + 1] = child[i];
    }
    thread->lines->pv.length[ply] = uint8_t(n + 1);
}

void search_history_clear(SearchThread* thread) {
    for (auto& row : thread->history)
        for (auto& counter : row) counter = 0;
}

int search_repetition_count(const Position* position) { return position_repetition_count(position); }

void search_history_reward(SearchThread* thread, Move m, int depth) {
    uint32_t bonus = depth >= 31 ? SEARCH_HISTORY_MAX : depth <= 0 ? 1u : 1u << depth;
    uint32_t& counter = thread->history[move_from(m)][move_history_to(m)];
    counter = counter > SEARCH_HISTORY_MAX - bonus ? SEARCH_HISTORY_MAX : counter + bonus;
}

// Stores a node result unless the search has been told to stop; a free slot
// it takes is counted in the thread's own record.
static inline void search_store(SearchThread* thread, const Position* position, int depth, int score, int bound,
                                Move move) {
    if (hash_store(thread->shared->table, position->key, depth, score, bound, move,
                   thread->shared->stop.load(std::memory_order_relaxed)))
        thread->hash_taken.store(thread->hash_taken.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Under futility a quiet move is searched only when it is legal and gives
// check: drops, unmade, every move that can give none, keeping the others in
// their order. While no legal move is known, a dropped move is made once to
// find out whether it is legal.
static void search_keep_checks(Position* position, MoveList* list, int* legal_moves) {
    MoveChecks checks;
    move_checks_prepare(position, &checks);
    int kept = 0;
    for (int k = 0; k < list->count; ++k) {
        const Move m = list->moves[k];
        if (move_may_check(position, &checks, m)) {
            list->moves[kept] = m;
            list->scores[kept++] = list->scores[k];
        } else if (!*legal_moves && move_make(position, m)) {
            move_unmake(position);
            *legal_moves = 1;
        }
    }
    list->count = kept;
}

int search_alpha_beta(SearchThread* thread, Position* position, int alpha, int beta, int depth, int null_allowed,
                      unsigned ply) {
    // 1. Count the node and poll the stop test. The node's line starts empty,
    //    and the selective depth counts its distance from the root.
    HashTable* const table = thread->shared->table;
    search_count_node(thread);
    search_pv_clear(thread, ply);
    if (ply + 1 > thread->seldepth) thread->seldepth = ply + 1;
    if (search_should_stop(thread)) return -SEARCH_MATE;
    // The history always keeps room for the deepest line; this never fires in play.
    if (position->ply >= POSITION_MAX_PLY - 8) return eval_evaluate(thread->eval_cache, position);

    // 2. Draws by repetition (two earlier occurrences) and by the fifty-move rule.
    int repetitions = search_repetition_count(position);
    int fifty = position->fifty[position->ply];
    if (repetitions == 2 || fifty == 100) {
        search_store(thread, position, depth, 0, HASH_EXACT, MOVE_NULL);
        return 0;
    }

    // 3. Hash probe: a usable entry gives the hash move and may end the node.
    Move hash_move = MOVE_NULL;
    Move best_move = MOVE_NULL;
    if (repetitions == 0 && fifty <= 79) {
        if (const std::optional<HashEntry> entry = hash_probe(table, position->key)) {
            if (entry->move != MOVE_NULL && move_is_pseudo_legal(position, entry->move)) hash_move = entry->move;
            if (entry->depth >= depth) {
                int score = entry->score;
                if (entry->bound == HASH_EXACT) {
                    // A table cut-off in a line the report will show: its
                    // line comes from the line cache.
                    if (beta - alpha > 1) search_pv_recall(thread, ply, position->key);
                    return score;
                }
                if (entry->bound == HASH_LOWER) {
                    if (score > alpha) {
                        alpha = score;
                        best_move = hash_move;
                        if (hash_move != MOVE_NULL) search_pv_single(thread, ply, hash_move, position->key);
                    }
                    if (score >= beta) return score;
                } else {
                    if (score < beta) beta = score;
                    if (score <= alpha) return score;
                }
            }
        }
    }

    // The hash move's slot starts loading now: the null move may come first.
    if (hash_move != MOVE_NULL) hash_prefetch(table, move_key_after(position, hash_move));

    // 4. Check extension.
    const int in_check = position->in_check;
    if (in_check) depth++;

    // 5. Leaf: resolve the captures.
    if (depth <= 0) return search_quiescence(thread, position, alpha, beta, ply + 1);

    // 6. Null move: pass, and cut off when a reduced search still fails high.
    if (null_allowed && depth > 2 && !in_check && position->piece_count[WHITE] > 3 &&
        position->piece_count[BLACK] > 3) {
        int reduced = depth <= 6 ? depth - 3 : depth - 4;
        move_make_null(position);
        int v = -search_alpha_beta(thread, position, -beta, -beta + 1, reduced, 0, ply + 1);
        move_unmake_null(position);
        if (v >= beta) {
            search_store(thread, position, depth, v, HASH_LOWER, MOVE_NULL);
            return v;
        }
    }

    // 7. Internal iterative deepening finds a hash move where there is none.
    if (hash_move == MOVE_NULL && depth > 3 && depth / 2 >= hash_slot_depth(table, position->key)) {
        search_alpha_beta(thread, position, alpha, beta, depth / 2, 0, ply + 1);
        const std::optional<HashEntry> entry = hash_probe(table, position->key);
        if (entry && entry->move != MOVE_NULL && move_is_pseudo_legal(position, entry->move)) hash_move = entry->move;
    }

    // 8. The hash move first.
    int legal_moves = 0;
    if (hash_move != MOVE_NULL && move_make(position, hash_move)) {
        legal_moves = 1;
        int v = -search_alpha_beta(thread, position, -beta, -alpha, depth - 1, 1, ply + 1);
        move_unmake(position);
        if (v > alpha) {
            if (v >= beta) {
                search_store(thread, position, depth, v, HASH_LOWER, hash_move);
                return v;
            }
            alpha = v;
            best_move = hash_move;
            search_pv_update(thread, ply, hash_move);
        }
    }

    // 9. Futility: near the leaves, far below alpha, only checks and captures
    // that bring the balance within the margin are searched.
    int futility_margin = 0;
    if (depth <= 3 && !in_check) {
        int balance = position->material[position->side] - position->material[position->xside];
        if (depth == 3 && alpha >= balance + 900) {
            depth = 2;
            futility_margin = 500;
        } else if (depth >= 2) {
            if (alpha >= balance + 500) futility_margin = 500;
            else if (alpha >= balance + 200) futility_margin = 200;
        } else if (alpha >= balance + 200) {
            futility_margin = 200;
        }
    }

    // 10. Captures and promotions by decreasing score.
    MoveList list;
    movegen_captures(position, &list);
    while (search_next_move_prefetch(position, &list, table)) {
        legal_moves = 1;
        if (futility_margin && !position->in_check &&
            position->material[position->xside] - position->material[position->side] + futility_margin <= alpha) {
            move_unmake(position);
            continue;
        }
        int v = -search_alpha_beta(thread, position, -beta, -alpha, depth - 1, 1, ply + 1);
        Move m = move_unmake(position);
        if (v > alpha) {
            if (v >= beta) {
                search_store(thread, position, depth, v, HASH_LOWER, m);
                return v;
            }
            alpha = v;
            best_move = m;
            search_pv_update(thread, ply, m);
        }
    }

    // 11. Quiet moves by decreasing history; a cut-off earns 2^depth. Under
    // futility only the checks among them are searched.
    movegen_quiet(position, &list, thread->history);
    if (futility_margin) search_keep_checks(position, &list, &legal_moves);
    while (search_next_move_prefetch(position, &list, table)) {
        legal_moves = 1;
        if (futility_margin && !position->in_check) {
            move_unmake(position);
            continue;
        }
        int v = -search_alpha_beta(thread, position, -beta, -alpha, depth - 1, 1, ply + 1);
        Move m = move_unmake(position);
        if (v > alpha) {
            if (v >= beta) {
                search_history_reward(thread, m, depth);
                search_store(thread, position, depth, v, HASH_LOWER, m);
                return v;
            }
            alpha = v;
            best_move = m;
            search_pv_update(thread, ply, m);
        }
    }

    // 12. Mate, stalemate, or the result of the moves.
    if (!legal_moves) {
        int score = in_check ? -SEARCH_MATE : 0;
        search_store(thread, position, depth, score, HASH_EXACT, MOVE_NULL);
        return score;
    }
    if (best_move == MOVE_NULL) {
        search_store(thread, position, depth, alpha, HASH_UPPER, MOVE_NULL);
        return alpha;
    }
    search_store(thread, position, depth, alpha, HASH_EXACT, best_move);
    search_pv_remember(thread, ply, position->key, depth);
    return alpha;
}
