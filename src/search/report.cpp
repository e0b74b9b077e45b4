// The info lines of the root search.
#include <cstdio>

#include "output.h"
#include "search.h"

char* search_format_pv(char* out, const Move* pv) {
    for (; *pv != MOVE_NULL; ++pv) {
        move_to_text(*pv, out);
        while (*out) ++out;
        *out++ = ' ';
    }
    *out = '\0';
    return out;
}

unsigned long long search_milliseconds(double seconds) {
    return seconds > 0 ? (unsigned long long)(seconds * 1000.0) : 0;
}

void search_print_currmove(int number, Move move) {
    char text[6];
    move_to_text(move, text);
    output_printf("info currmovenumber %d currmove %s\n", number, text);
}

// The search as it stands when a line is printed: every line of one report
// carries these.
struct SearchProgress {
    unsigned long long time;  // milliseconds
    unsigned long long nodes;
    unsigned long long nps;
    uint32_t hashfull;
};

// Formats the principal-variation line of one root entry into out; multipv 0
// leaves the multipv field out. A score outside its search window carries
// lowerbound or upperbound; a mate score whose line ends in the mate is
// given in moves to it (score mate N, negative when the side to move is
// mated), any other score within the evaluation's range in centipawns; a
// score that is neither is left out.
static char* search_format_pv_line(char* out, const RootMove* entry, int multipv, const SearchProgress* now) {
    if (multipv > 0) out += sprintf(out, "info multipv %d ", multipv);
    else out += sprintf(out, "info ");
    // A mate the line ends in is proved, whatever window the search had.
    const bool mate = entry->mate != 0 && (entry->score == SEARCH_MATE || entry->score == -SEARCH_MATE);
    const char* bound = mate                         ? ""
                        : entry->bound == HASH_LOWER ? " lowerbound"
                        : entry->bound == HASH_UPPER ? " upperbound"
                                                     : "";
    out += sprintf(out, "depth %d seldepth %u ", entry->depth, entry->seldepth);
    if (search_score_showable(entry))
        out += sprintf(out, "score %s %d%s ", mate ? "mate" : "cp", mate ? entry->mate : entry->score, bound);
    out +=
        sprintf(out, "time %llu nodes %llu nps %llu hashfull %u pv ", now->time, now->nodes, now->nps, now->hashfull);
    move_to_text(entry->move, out);
    while (*out) ++out;
    *out++ = ' ';
    out = search_format_pv(out, entry->pv);
    *out++ = '\n';
    *out = '\0';
    return out;
}

double search_seconds(const SearchThread* thread) {
    return double(platform_time_us() - thread->search->start_time) / 1e6;
}

bool search_score_showable(const RootMove* entry) {
    if (entry->score == SEARCH_MATE || entry->score == -SEARCH_MATE) return entry->mate != 0;
    return entry->score >= -EVAL_SCORE_MAX && entry->score <= EVAL_SCORE_MAX;
}

void search_print_pv_lines(const SearchThread* thread, RootMoveList* root) {
    const SearchShared* shared = thread->shared;
    double seconds = search_seconds(thread);
    SearchProgress now = {search_milliseconds(seconds), search_nodes_total(shared), search_nps(shared, seconds),
                          search_hash_full_permille(shared)};
    // At most 20 lines of at most 128 + 65 * 6 characters each.
    char buffer[SEARCH_MAX_MULTIPV * 520];
    char* out = buffer;
    int printed = 0;
    for (uint32_t j = 0; j < root->pv_count && j < SEARCH_MAX_MULTIPV; ++j) {
        // Lines not yet searched have no score to show; a line whose score
        // is no evaluation is shown without one.
        if (root->moves[j].depth == 0) continue;
        if (++printed == 1) root->shown_first = root->moves[j].move;
        out = search_format_pv_line(out, &root->moves[j], root->pv_count == 1 ? 0 : printed, &now);
        root->moves[j].reported = true;
    }
    if (out > buffer) output_write(buffer, size_t(out - buffer));
}

void search_report(const SearchThread* thread, RootMoveList* root, uint32_t k) {
    const RootMove& entry = root->moves[k];
    if (entry.bound == HASH_EXACT || (entry.mate != 0 && search_score_showable(&entry)))
        search_print_pv_lines(thread, root);
}

void search_report_final(const SearchThread* thread, RootMoveList* root) {
    const RootMove& best = root->moves[0];
    if (root->count > 0 && best.depth > 0 && (!best.reported || root->shown_first != best.move))
        search_print_pv_lines(thread, root);
}

void search_print_no_move(const Position* position) {
    output_printf("info depth 0 score %s\n", position->in_check ? "mate 0" : "cp 0");
}
