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

// Formats the principal-variation line of one root entry into out; multipv 0
// leaves the multipv field out.
static char* search_format_pv_line(char* out, const RootMove* entry, int multipv) {
    if (multipv > 0) out += sprintf(out, "info multipv %d ", multipv);
    else out += sprintf(out, "info ");
    out += sprintf(out, "depth %d seldepth %u score cp %d time %llu nodes %llu nps %llu hashfull %u pv ", entry->depth,
                   entry->seldepth, entry->score, search_milliseconds(entry->time), (unsigned long long)entry->nodes,
                   (unsigned long long)entry->nps, entry->hashfull);
    move_to_text(entry->move, out);
    while (*out) ++out;
    *out++ = ' ';
    out = search_format_pv(out, entry->pv);
    *out++ = '\n';
    *out = '\0';
    return out;
}

void search_print_pv_lines(const RootMoveList* root) {
    // At most 20 lines of at most ~220 characters each.
    char buffer[SEARCH_MAX_MULTIPV * 256];
    char* out = buffer;
    if (root->pv_count == 1) {
        out = search_format_pv_line(out, &root->moves[0], 0);
    } else {
        for (uint32_t j = 0; j < root->pv_count && j < SEARCH_MAX_MULTIPV; ++j)
            out = search_format_pv_line(out, &root->moves[j], int(j) + 1);
    }
    output_write(buffer, size_t(out - buffer));
}
