// The go command: its words read into the search record, and the one-shot timer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fatal.h"
#include "output.h"
#include "platform.h"
#include "search.h"
#include "uci.h"

// Reads an integer after `keyword` at p (spaces allowed between); false when
// there is no number there.
static bool uci_read_number(const char* p, int64_t* value) {
    while (uci_is_space(*p)) ++p;
    char* end = nullptr;
    long long v = strtoll(p, &end, 10);
    if (end == p) return false;
    *value = v;
    return true;
}

// The value after the first occurrence of keyword in text, or fallback.
static int64_t uci_clock_value(const char* text, const char* keyword, int64_t fallback) {
    const char* p = strstr(text, keyword);
    int64_t value = fallback;
    if (p && !uci_read_number(p + strlen(keyword), &value)) value = fallback;
    return value;
}

SearchClock uci_go_clock(const char* text) {
    SearchClock limits;
    limits.wtime = uci_clock_value(text, "wtime", 0);
    limits.btime = uci_clock_value(text, "btime", 0);
    limits.winc = uci_clock_value(text, "winc", 0);
    limits.binc = uci_clock_value(text, "binc", 0);
    limits.movestogo = uci_clock_value(text, "movestogo", 40);
    return limits;
}

void uci_timer_start(uint32_t milliseconds) {
    if (platform_timer_armed()) fatal_error("Timer is alredy in use!\n");
    // The search thread watches the same deadline, so bestmove does not wait
    // for the main loop to wake up; the timer stays as the main thread's stop.
    search_limits_set_deadline(uci_search, platform_time_us() + int64_t(milliseconds) * 1000);
    platform_timer_start(milliseconds, uci_on_timer);
}

// Only the main thread arms and cancels the timer (the search thread hands
// its cancel to the main loop).
void uci_timer_cancel() { platform_timer_cancel(); }

void uci_on_timer() { uci_search_stop(); }

// Whether the word starts another part of a go command (it ends a searchmoves list).
static bool uci_is_go_keyword(const std::string& word) {
    static const char* const KEYWORDS[] = {"searchmoves", "ponder", "wtime", "btime", "winc",     "binc",
                                           "movestogo",   "depth",  "nodes", "mate",  "movetime", "infinite"};
    for (const char* keyword : KEYWORDS)
        if (!uci_strcasecmp(word.c_str(), keyword)) return true;
    return false;
}

// The legal move of the position whose text is the word (any case), or MOVE_NULL.
static Move uci_legal_move(Position* position, const std::string& word) {
    const Move m = move_from_text(position, word.data(), int(word.size()));
    if (m == MOVE_NULL || !move_make(position, m)) return MOVE_NULL;
    move_unmake(position);
    return m;
}

// Takes the searchmoves lists out of a go command's text: the legal moves they
// name go into the filter (unknown and illegal ones are skipped), and the
// rest of the text is returned, its words joined by single spaces.
static std::string uci_go_take_searchmoves(const char* text, Position* position, SearchMoveFilter* filter) {
    std::string rest;
    std::string word;
    bool in_list = false;
    for (const char* p = uci_next_word(text, word); !word.empty(); p = uci_next_word(p, word)) {
        if (!uci_strcasecmp(word.c_str(), "searchmoves")) {
            in_list = true;
        } else if (in_list && !uci_is_go_keyword(word)) {
            Move m = uci_legal_move(position, word);
            if (m != MOVE_NULL && filter->count < uint32_t(MOVELIST_CAPACITY)) filter->moves[filter->count++] = m;
        } else {
            in_list = false;
            rest += word;
            rest += ' ';
        }
    }
    return rest;
}

// Arms the timer of a go line, or keeps its time for ponderhit under go ponder.
static void uci_go_time(Search* search, uint32_t milliseconds) {
    if (search->ponder.active) search->ponder.milliseconds = milliseconds;
    else uci_timer_start(milliseconds);
}

// The go line without its ponder words (which may stand anywhere), its
// words joined by single spaces; the search is then a ponder search.
static std::string uci_go_take_ponder(const char* text, Search* search) {
    std::string rest;
    std::string word;
    for (const char* p = uci_next_word(text, word); !word.empty(); p = uci_next_word(p, word)) {
        if (!uci_strcasecmp(word.c_str(), "ponder")) {
            search->ponder.active = true;
            continue;
        }
        rest += word;
        rest += ' ';
    }
    return rest;
}

void uci_cmd_ponderhit() {
    SearchPonder& ponder = uci_search->ponder;
    if (!ponder.active || !uci_search_running()) return;
    ponder.active = false;
    // The budget counts from now: the clock of the side to move starts at
    // ponderhit, and the search keeps what it found while pondering.
    if (ponder.milliseconds >= 0) {
        if (ponder.single_move || ponder.milliseconds == 0) {
            uci_search_stop();
            return;
        }
        uci_timer_start(uint32_t(ponder.milliseconds));
    }
    if (!ponder.infinite) search_hold_set_released(uci_search, true);
}

void uci_go_perft(const char* text) {
    int64_t depth = 1;
    if (!uci_read_number(text, &depth) || depth < 1) depth = 1;
    if (depth > 32) depth = 32;
    Position* position = uci_position;
    MoveList list;
    movegen_all(position, &list);
    uint64_t total = 0;
    std::string out;
    for (int k = 0; k < list.count; ++k) {
        if (!move_make(position, list.moves[k])) continue;
        const uint64_t nodes = move_perft(position, int(depth) - 1);
        move_unmake(position);
        char line[64];
        move_to_text(list.moves[k], line);
        out += line;
        snprintf(line, sizeof line, ": %llu\n", (unsigned long long)nodes);
        out += line;
        total += nodes;
    }
    char line[64];
    snprintf(line, sizeof line, "\nNodes searched: %llu\n\n", (unsigned long long)total);
    out += line;
    output_write(out.data(), out.size());
}

void uci_cmd_go(const char* full_text) {
    // go perft N counts the move tree instead of searching.
    {
        std::string first;
        const char* after = uci_next_word(full_text, first);
        if (!uci_strcasecmp(first.c_str(), "perft")) {
            uci_go_perft(after);
            return;
        }
    }
    // 1-4. A fresh search record with this search's options; every search is
    // limited to 40 iterations. A searchmoves list restricts the root and
    // leaves the rest to be read as a go line without it.
    Search* search = uci_search;
    search_limits_reset(search, uci_shared);
    search->multipv = uint32_t(uci_option(UCI_OPTION_MULTIPV));
    search->expect_reply = uci_option(UCI_OPTION_PONDER) != 0;
    const int64_t overhead = uci_option(UCI_OPTION_MOVE_OVERHEAD);
    std::string without_list;
    const char* text = full_text;
    if (uci_strcasestr(full_text, "searchmoves")) {
        without_list = uci_go_take_searchmoves(full_text, uci_position, &search->move_filter);
        text = without_list.c_str();
    }
    // Under go ponder the search runs as go infinite until ponderhit, which
    // arms the time this go line sets.
    std::string without_ponder;
    if (uci_strcasestr(text, "ponder")) {
        without_ponder = uci_go_take_ponder(text, search);
        text = without_ponder.c_str();
    }
    std::string word;
    const char* p = uci_next_word(text, word);
    search_limits_set_depth(search, SEARCH_DEFAULT_DEPTH);

    // 5. The first word selects the kind of search.
    int64_t value = 0;
    bool analysis = false;
    const char* first = word.c_str();
    if (!uci_strcasecmp(first, "depth")) {
        // Depth 0 searches one ply: the move played is always a searched one.
        if (uci_read_number(p, &value) && value >= 0)
            search_limits_set_depth(search, uint32_t(value > 127 ? 127 : value < 1 ? 1 : value));
    } else if (!uci_strcasecmp(first, "movetime")) {
        if (uci_read_number(p, &value)) {
            int64_t given = value < 0 ? 0 : value > int64_t(UINT32_MAX) ? int64_t(UINT32_MAX) : value;
            uci_go_time(search, uint32_t(search_less_overhead(given, overhead)));
        }
    } else if (!uci_strcasecmp(first, "infinite")) {
        // Runs until stop; a deepening that ends first (a mate, iteration 40)
        // keeps its bestmove until then.
        search_hold_set_released(search, false);
        search->ponder.infinite = true;
        analysis = true;
    } else if (!uci_strcasecmp(first, "mate")) {
        // Runs until stop or until iteration 40 is complete.
    } else if (!uci_strcasecmp(first, "nodes")) {
        if (uci_read_number(p, &value) && value >= 0) search_limits_set_nodes(search, uint64_t(value));
    } else {
        SearchClock clock = uci_go_clock(text);
        search->clock_game = true;
        uci_go_time(search, search_time_budget(uci_position->side, &clock, overhead));
    }
    if (search->ponder.active) {
        // Never a bestmove before ponderhit or stop, however the deepening ends.
        search_hold_set_released(search, false);
        MoveList list;
        movegen_all(uci_position, &list);
        int legal = 0;
        for (int k = 0; k < list.count && legal < 2; ++k)
            if (move_make(uci_position, list.moves[k])) {
                move_unmake(uci_position);
                ++legal;
            }
        search->ponder.single_move = legal == 1 && search->clock_game;
    }
    // A playing level caps the nodes and widens the lines, except in analysis
    // (go infinite) and against a bare king, where it plays its best.
    search->leveled = uci_option(UCI_OPTION_LIMIT_STRENGTH) && !analysis && strength_applies(uci_position);
    if (search->leveled) {
        search->level = strength_level(uci_option(UCI_OPTION_ELO));
        search_limits_set_level(search, search->level.nodes, search->level.lines);
    }

    // 6. Start the search thread.
    uci_search_start(uci_position);
}
