// The lines the report shows with each root move: the search's own line,
// completed where a table cut-off ended it early from the line cache, the
// table and the lines shown before; a mate score's line finished by a small
// mate search, so that it ends in the mate; the choice among mates at the
// root; and the reply a bestmove names for pondering. Everything here only
// reads the table, writes the main thread's report records and counts no
// node: the search never sees it, and searches as without it.
#include "search.h"

// Most moves the mate search of one line makes before it gives up.
static constexpr int SEARCH_MATE_LINE_NODES = 100000;
// Most plies of the mate search from any point of a line.
static constexpr int SEARCH_MATE_LINE_PLIES = 7;
// How far back from the end of a line the mate search starts at most.
static constexpr int SEARCH_MATE_LINE_BACK = 6;
// Most moves the mate search makes when it chooses among the root's mates
// (a few dozen milliseconds at most), and in a game under the clocks, where
// the time it takes is the player's (a few milliseconds).
static constexpr int SEARCH_MATE_CHOICE_NODES = 200000;
static constexpr int SEARCH_MATE_CHOICE_NODES_GAME = 20000;
// Most nodes of the one-ply search that chooses a move where nothing else does.
static constexpr int SEARCH_LINE_GUESS_NODES = 20000;

// Makes m on the position and appends it to the line when it is legal there.
static bool search_line_push(Position* position, Move* line, int* made, Move m) {
    if (m == MOVE_NULL || !move_is_pseudo_legal(position, m) || !move_make(position, m)) return false;
    line[(*made)++] = m;
    return true;
}

// Whether the position repeats one earlier in the line or in the game: a
// line shown ends there.
static bool search_line_repeats(const Position* position) { return position_repetition_count(position) > 0; }

// Makes m on the position and appends it to the line when it is legal there
// and, unless the line may end in a cycle (a drawn score's), reaches no
// position that repeats; a move that would is taken back and ends the line
// (*ended). A move that reaches a repetition with the cycle allowed is kept
// and ends the line too.
static bool search_line_add(Position* position, Move* line, int* made, Move m, bool cycle_allowed, bool* ended) {
    if (!search_line_push(position, line, made, m)) return false;
    if (!search_line_repeats(position)) return true;
    *ended = true;
    if (cycle_allowed) return true;
    move_unmake(position);
    --*made;
    return false;
}

// Whether the side to move has a legal move.
static bool search_has_legal_move(Position* position) {
    MoveList list;
    movegen_all(position, &list);
    for (int i = 0; i < list.count; ++i)
        if (move_make(position, list.moves[i])) {
            move_unmake(position);
            return true;
        }
    return false;
}

// The legal move whose position the table rates best for the side to move
// (the negated score of the entry there, whatever its bound), among those
// the table holds; MOVE_NULL when it holds none. A node whose moves all
// failed low keeps no move of its own, and this is the least refuted one.
static Move search_best_child(const HashTable* table, Position* position) {
    MoveList list;
    movegen_all(position, &list);
    Move best = MOVE_NULL;
    int best_value = -SEARCH_INFINITY;
    for (int i = 0; i < list.count; ++i) {
        if (!move_make(position, list.moves[i])) continue;
        std::optional<HashEntry> entry = hash_probe(table, position->key);
        move_unmake(position);
        if (entry && -entry->score > best_value) {
            best_value = -entry->score;
            best = list.moves[i];
        }
    }
    return best;
}

// The entry of the lines shown for a key.
static SearchShownEntry* search_shown_slot(SearchThread* thread, uint64_t key) {
    return &thread->lines->shown.entries[key % SEARCH_SHOWN_SIZE];
}

// The move a line shown went on with from the position, or MOVE_NULL.
static Move search_shown_move(SearchThread* thread, const Position* position) {
    const SearchShownEntry* slot = search_shown_slot(thread, position->key);
    return slot->key == position->key ? slot->move : MOVE_NULL;
}

// Appends the moves of a cached line from the position while they are legal,
// the line is shorter than wanted and no cycle ends it; whether it added any.
static bool search_line_follow(Position* position, Move* line, int* made, int wanted, const SearchPvCacheEntry* slot,
                               bool cycle_allowed, bool* ended) {
    int before = *made;
    if (slot->key == position->key)
        for (int i = 0; i < slot->length && *made < wanted && !*ended; ++i)
            if (!search_line_add(position, line, made, slot->moves[i], cycle_allowed, ended)) break;
    return *made > before;
}

// search_extend_line, for a line whose cycle may show (a drawn score's) or
// not; *ended tells that a cycle ended the line.
static int search_line_extend(SearchThread* thread, Position* position, Move* line, int made, int wanted,
                              bool cycle_allowed, bool* ended) {
    const HashTable* table = thread->shared->table;
    // A line that already stands on a repeated position ends there.
    if (made > 0 && search_line_repeats(position)) *ended = true;
    while (made < wanted && !*ended) {
        // The line cache's line from here, the table's move, the line shown
        // before from here, or the move to the position the table rates best.
        if (search_line_follow(position, line, &made, wanted,
                               &thread->lines->pv_cache.entries[position->key % SEARCH_PV_CACHE_SIZE], cycle_allowed,
                               ended))
            continue;
        if (*ended) break;
        if (search_line_add(position, line, &made, hash_stored_move(table, position->key), cycle_allowed, ended))
            continue;
        if (*ended) break;
        if (search_line_add(position, line, &made, search_shown_move(thread, position), cycle_allowed, ended)) continue;
        if (*ended) break;
        if (!search_line_add(position, line, &made, search_best_child(table, position), cycle_allowed, ended)) break;
    }
    line[made] = MOVE_NULL;
    return made;
}

int search_extend_line(SearchThread* thread, Position* position, Move* line, int made, int wanted) {
    bool ended = false;
    return search_line_extend(thread, position, line, made, wanted, true, &ended);
}

// Quiescence for the lines: the evaluation (on the lines' own cache), then
// captures and promotions, while the budget lasts.
static int search_line_quiescence(EvalCache* cache, Position* position, int alpha, int beta, int* budget) {
    int stand_pat = eval_evaluate(cache, position);
    if (stand_pat >= beta || --*budget < 0 || position->ply >= POSITION_MAX_PLY - 8) return stand_pat;
    if (stand_pat > alpha) alpha = stand_pat;
    MoveList list;
    movegen_captures(position, &list);
    while (search_next_move(position, &list)) {
        int v = -search_line_quiescence(cache, position, -beta, -alpha, budget);
        move_unmake(position);
        if (v > alpha) {
            if (v >= beta) return v;
            alpha = v;
        }
    }
    return alpha;
}

// The legal move a one-ply search with quiescence prefers (a mate first, a
// stalemate as a draw), for a line that nothing else goes on with;
// MOVE_NULL when there is none.
static Move search_line_guess(SearchThread* thread, Position* position) {
    MoveList list;
    movegen_all(position, &list);
    Move best = MOVE_NULL;
    int best_value = -SEARCH_INFINITY;
    int budget = SEARCH_LINE_GUESS_NODES;
    for (int i = 0; i < list.count; ++i) {
        if (!move_make(position, list.moves[i])) continue;
        int v = !search_has_legal_move(position) ? (position->in_check ? SEARCH_MATE : 0)
                                                 : -search_line_quiescence(thread->line_eval_cache, position,
                                                                           -SEARCH_INFINITY, -best_value, &budget);
        move_unmake(position);
        if (v > best_value) {
            best_value = v;
            best = list.moves[i];
        }
    }
    return best;
}

// Completes the line to `wanted` moves: the extension, and where it finds
// no move, the one-ply search's; a cycle ends it (search_line_add).
static int search_line_complete(SearchThread* thread, Position* position, Move* line, int made, int wanted,
                                bool cycle_allowed) {
    bool ended = false;
    for (;;) {
        made = search_line_extend(thread, position, line, made, wanted, cycle_allowed, &ended);
        if (made >= wanted || ended) break;
        if (!search_line_add(position, line, &made, search_line_guess(thread, position), cycle_allowed, &ended)) break;
    }
    line[made] = MOVE_NULL;
    return made;
}

// A small mate search for the report: whether `winner` mates within plies
// from the position, the table's move tried first. It counts its moves
// against a budget and fails when the budget runs out.
struct SearchMateSearch {
    const HashTable* table;
    int winner;
    int budget;
};

static bool search_mate_proves(SearchMateSearch* mate, Position* position, int plies);

// Makes m and tells whether it mates at once (true, the move stays made) or
// leaves a position the mate search proves within plies - 1 (true, made);
// false with the move unmade.
static bool search_mate_try(SearchMateSearch* mate, Position* position, Move m, int plies) {
    if (--mate->budget < 0 || !move_make(position, m)) return false;
    if (position->in_check && !search_has_legal_move(position)) return true;
    if (plies >= 3 && search_mate_proves(mate, position, plies - 1)) return true;
    move_unmake(position);
    return false;
}

// The winner's move that mates within plies, made on the position, or
// MOVE_NULL: the table's move, then checks, then (with room for a reply and
// a mate after it) every other move.
static Move search_mate_move(SearchMateSearch* mate, Position* position, int plies) {
    Move stored = mate->table ? hash_stored_move(mate->table, position->key) : MOVE_NULL;
    if (stored != MOVE_NULL && move_is_pseudo_legal(position, stored) && search_mate_try(mate, position, stored, plies))
        return stored;
    MoveList list;
    movegen_all(position, &list);
    for (int pass = 0; pass < (plies >= 3 ? 2 : 1); ++pass)
        for (int i = 0; i < list.count && mate->budget > 0; ++i) {
            Move m = list.moves[i];
            if (m == stored || !move_make(position, m)) continue;
            bool check = position->in_check;
            move_unmake(position);
            if (check == (pass == 0) && search_mate_try(mate, position, m, plies)) return m;
        }
    return MOVE_NULL;
}

// Whether the winner mates within plies: on the winner's move some move
// does; on the loser's, every legal move leaves such a position.
static bool search_mate_proves(SearchMateSearch* mate, Position* position, int plies) {
    if (position->ply >= POSITION_MAX_PLY - 16) return false;
    if (position->side == mate->winner) {
        if (plies < 1) return false;
        Move m = search_mate_move(mate, position, plies);
        if (m == MOVE_NULL) return false;
        move_unmake(position);
        return true;
    }
    if (plies < 2) return false;
    MoveList list;
    movegen_all(position, &list);
    bool any = false;
    for (int i = 0; i < list.count; ++i) {
        if (--mate->budget < 0) return false;
        if (!move_make(position, list.moves[i])) continue;
        any = true;
        bool mated = search_mate_proves(mate, position, plies - 1);
        move_unmake(position);
        if (!mated) return false;
    }
    return any;
}

// The fewest plies (from plies up, by two) within which the mate search
// proves the position, or 0.
static int search_mate_distance(SearchMateSearch* mate, Position* position, int plies, int most) {
    for (; plies <= most; plies += 2)
        if (search_mate_proves(mate, position, plies)) return plies;
    return 0;
}

// Appends the mating line the mate search proved within plies from the
// position: the winner's first mating move, the loser's reply that holds
// out longest. The moves stay made; returns the line's new length.
static int search_mate_line(SearchMateSearch* mate, Position* position, Move* line, int made, int plies) {
    while (made < SEARCH_MAX_PV) {
        if (position->side == mate->winner) {
            Move m = search_mate_move(mate, position, plies);
            if (m == MOVE_NULL) break;
            line[made++] = m;
            --plies;
            continue;
        }
        MoveList list;
        movegen_all(position, &list);
        Move longest = MOVE_NULL;
        int longest_plies = 0;
        for (int i = 0; i < list.count; ++i) {
            if (!move_make(position, list.moves[i])) continue;
            int needed = search_mate_distance(mate, position, 1, plies - 1);
            move_unmake(position);
            if (needed > longest_plies) {
                longest_plies = needed;
                longest = list.moves[i];
            }
        }
        if (longest == MOVE_NULL || !move_make(position, longest)) break;
        line[made++] = longest;
        plies = longest_plies;
    }
    return made;
}

// Whether the position is checkmate.
static bool search_is_mate(Position* position) { return position->in_check && !search_has_legal_move(position); }

// Finishes a line whose score is a mate for `winner` when the position
// after it is not that mate: the mate search, from the end of the line and
// from up to SEARCH_MATE_LINE_BACK moves before it, looks for the nearest
// mate first (one ply from every point, then two, ...), and its line
// replaces the tail. The moves stay made; returns the line's length.
static int search_mate_finish(SearchThread* thread, Position* position, Move* line, int made, int winner) {
    if (position->side != winner && search_is_mate(position)) return made;
    SearchMateSearch mate = {thread->shared->table, winner, SEARCH_MATE_LINE_NODES};
    const int end = made;
    const int lowest = made > SEARCH_MATE_LINE_BACK ? made - SEARCH_MATE_LINE_BACK : 0;
    for (int plies = 1; plies <= SEARCH_MATE_LINE_PLIES && mate.budget > 0; ++plies) {
        for (int cut = end; cut >= lowest; --cut) {
            for (; made > cut; --made) move_unmake(position);
            if ((position->side == winner) == (plies % 2 == 1) && search_mate_proves(&mate, position, plies))
                return search_mate_line(&mate, position, line, made, plies);
        }
        for (; made < end; ++made) move_make(position, line[made]);
    }
    return made;
}

// Keeps the line in the lines shown: for every position along it, the move
// it goes on with and the moves it has left, unless the position keeps a
// longer line. The moves are made on the position, which it leaves as it was.
static void search_remember_line(SearchThread* thread, Position* position, const Move* line, int made) {
    for (int i = made - 1; i >= 0; --i) {
        move_unmake(position);
        SearchShownEntry* slot = search_shown_slot(thread, position->key);
        if (slot->key != position->key || slot->length <= made - i) *slot = {position->key, line[i], uint8_t(made - i)};
    }
}

void search_collect_pv(SearchThread* thread, Position* position, RootMove* entry, int depth) {
    if (!thread->keeps_lines) return;
    // The side a mate score says mates (the root's side mates for +30000),
    // and the line shown before from the position after the root move.
    const int winner = entry->score > 0 ? position->xside : position->side;
    const SearchShownEntry shown = *search_shown_slot(thread, position->key);
    const bool shown_here = shown.key == position->key;
    // 1. For an exact score the line the search collected, each move checked,
    //    for a bound none; a position that repeats one of the line or the
    //    game (the root move's own too) ends it.
    int made = 0;
    bool ended = search_line_repeats(position);
    if (entry->bound == HASH_EXACT)
        for (int i = 0; i < thread->lines->pv.length[0] && !ended; ++i) {
            if (!search_line_push(position, entry->pv, &made, thread->lines->pv.moves[0][i])) break;
            ended = search_line_repeats(position);
        }
    // 2. At least the iteration depth in moves, a reply, and as long as the
    //    line shown before from here; a mate's line to the mate. Only a
    //    drawn score's completion may run into a cycle (and end on it).
    int wanted = depth - 1 < 1 ? 1 : depth - 1;
    if (shown_here && shown.length > wanted) wanted = shown.length;
    if (wanted > SEARCH_MAX_PV) wanted = SEARCH_MAX_PV;
    if (wanted < made) wanted = made;
    const bool mate_score = entry->score == SEARCH_MATE || entry->score == -SEARCH_MATE;
    const bool cycle_allowed = entry->score == 0;
    if (!ended)
        made = mate_score ? search_line_extend(thread, position, entry->pv, made, SEARCH_MAX_PV, false, &ended)
                          : search_line_complete(thread, position, entry->pv, made, wanted, cycle_allowed);
    entry->pv[made] = MOVE_NULL;
    // 3. A mate's line ends in that mate, or shows no more than any other
    //    (a root move that repeats a position ends its line at once).
    entry->mate = 0;
    if (mate_score && !(ended && made == 0)) {
        made = search_mate_finish(thread, position, entry->pv, made, winner);
        if (position->side != winner && search_is_mate(position)) {
            entry->mate = entry->score > 0 ? (made + 2) / 2 : -(made + 1) / 2;
            entry->pv[made] = MOVE_NULL;
        } else {
            for (; made > wanted; --made) move_unmake(position);
            made = search_line_complete(thread, position, entry->pv, made, wanted, false);
        }
    }
    // 4. Remember it and take its moves back.
    search_remember_line(thread, position, entry->pv, made);
}

// Whether the mate comes within `moves` moves after the root move m (made
// and taken back here): the root's side mating when `winning`, else being
// mated.
static bool search_root_mate_within(SearchMateSearch* mate, Position* position, Move m, int moves, bool winning) {
    if (!move_make(position, m)) return false;
    bool proved = winning
                      ? (search_is_mate(position) || (moves >= 2 && search_mate_proves(mate, position, 2 * moves - 2)))
                      : search_mate_proves(mate, position, 2 * moves - 1);
    move_unmake(position);
    return proved;
}

void search_choose_mate(SearchThread* thread, Position* position, RootMoveList* root) {
    if (!thread->keeps_lines || root->count == 0) return;
    const RootMove& best = root->moves[0];
    if (best.depth == 0 || (best.score != SEARCH_MATE && best.score != -SEARCH_MATE)) return;
    const bool winning = best.score > 0;
    const RootMove before = best;
    // The table's moves come first in the mate search: they make its proofs
    // short. What it proves does not depend on them, only how soon.
    SearchMateSearch mate = {thread->shared->table, winning ? position->side : position->xside,
                             thread->search->clock_game ? SEARCH_MATE_CHOICE_NODES_GAME : SEARCH_MATE_CHOICE_NODES};
    const int most = (SEARCH_MATE_LINE_PLIES + 1) / 2;
    // 1. Mates by distance, one move more at a time, over every root move
    //    the loser is mated after (the winner: every root move), until the
    //    winner has a mate or the loser a single move left unproved, or the
    //    budget runs out. proved[k]: the distance in moves, 0 while unproved.
    int proved[MOVELIST_CAPACITY] = {};
    int tried = 0;  // the last distance tried over every move
    for (int n = 1; n <= most; ++n) {
        int found = 0, open = 0;
        for (uint32_t k = 0; k < root->count && mate.budget > 0; ++k) {
            if (proved[k] != 0 || (!winning && root->moves[k].score != -SEARCH_MATE)) continue;
            if (search_root_mate_within(&mate, position, root->moves[k].move, n, winning)) {
                proved[k] = n;
                ++found;
            } else {
                ++open;
            }
        }
        if (mate.budget <= 0) break;
        tried = n;
        if (winning ? found > 0 : open <= 1) break;
    }
    // 2. The winner: the lowest move code among the shortest mates proved.
    //    The loser: the move left unproved longest, or else the lowest move
    //    code among the longest mates proved; among several left unproved,
    //    the longest mate its line showed, then the search's order.
    uint32_t chosen = root->count;
    for (uint32_t k = 0; k < root->count; ++k) {
        const RootMove& entry = root->moves[k];
        if (!winning && entry.score != -SEARCH_MATE) continue;
        if (winning) {
            if (proved[k] == 0) continue;
            if (chosen == root->count || proved[k] < proved[chosen] ||
                (proved[k] == proved[chosen] && entry.move < root->moves[chosen].move))
                chosen = k;
            continue;
        }
        const bool open = proved[k] == 0;
        if (chosen == root->count) {
            chosen = k;
            continue;
        }
        const bool chosen_open = proved[chosen] == 0;
        if (open != chosen_open) {
            if (open) chosen = k;
        } else if (open) {
            if (-entry.mate > -root->moves[chosen].mate) chosen = k;
        } else if (proved[k] > proved[chosen] ||
                   (proved[k] == proved[chosen] && entry.move < root->moves[chosen].move)) {
            chosen = k;
        }
    }
    if (chosen == root->count) return;
    // The loser's move left alone: its own distance, if the mate search
    // reaches it, so that its line shows the mate with the best defence.
    for (int n = tried + 1; !winning && proved[chosen] == 0 && n <= most && mate.budget > 0; ++n)
        if (search_root_mate_within(&mate, position, root->moves[chosen].move, n, false)) proved[chosen] = n;
    // 3. The chosen move heads the list with the mate score.
    if (chosen > 0) {
        RootMove entry = root->moves[chosen];
        for (uint32_t j = chosen; j > 0; --j) root->moves[j] = root->moves[j - 1];
        entry.score = best.score;
        entry.bound = HASH_EXACT;
        entry.depth = root->moves[1].depth;
        if (entry.seldepth < uint32_t(entry.depth)) entry.seldepth = uint32_t(entry.depth);
        root->moves[0] = entry;
    }
    // 4. Its line: the mate search's for a distance proved, so that score
    //    mate N and the move agree; else the line it had when it ended in a
    //    mate, or the lines' own.
    RootMove* entry = &root->moves[0];
    const int moves = proved[chosen];
    move_make(position, entry->move);
    if (moves > 0 && !search_line_repeats(position)) {
        mate.budget = SEARCH_MATE_LINE_NODES;
        const int plies = winning ? 2 * moves - 2 : 2 * moves - 1;
        int made = plies > 0 ? search_mate_line(&mate, position, entry->pv, 0, plies) : 0;
        if (search_is_mate(position)) {
            entry->pv[made] = MOVE_NULL;
            entry->mate = winning ? (made + 2) / 2 : -(made + 1) / 2;
            search_remember_line(thread, position, entry->pv, made);
        } else {
            for (; made > 0; --made) move_unmake(position);
            search_collect_pv(thread, position, entry, entry->depth);
        }
    } else if (entry->mate == 0 || search_line_repeats(position)) {
        search_collect_pv(thread, position, entry, entry->depth);
    }
    move_unmake(position);
    // 5. A line that changed is shown again.
    bool same = entry->move == before.move && entry->mate == before.mate;
    for (int i = 0; same && i <= SEARCH_MAX_PV; ++i) {
        same = entry->pv[i] == before.pv[i];
        if (before.pv[i] == MOVE_NULL) break;
    }
    if (!same) entry->reported = false;
}

Move search_expected_reply(SearchThread* thread, Position* position, const RootMove* entry) {
    if (!move_make(position, entry->move)) return MOVE_NULL;
    // The line's second move, the table's move, or the first legal reply.
    Move reply = MOVE_NULL;
    for (Move m : {entry->pv[0], hash_stored_move(thread->shared->table, position->key)})
        if (reply == MOVE_NULL && m != MOVE_NULL && move_is_pseudo_legal(position, m) && move_make(position, m)) {
            move_unmake(position);
            reply = m;
        }
    MoveList list;
    movegen_all(position, &list);
    for (int i = 0; i < list.count && reply == MOVE_NULL; ++i)
        if (move_make(position, list.moves[i])) {
            move_unmake(position);
            reply = list.moves[i];
        }
    move_unmake(position);
    return reply;
}
