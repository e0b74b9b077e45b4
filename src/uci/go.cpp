// The go command: search limits, the time budget and the one-shot timer.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fatal.h"
#include "search.h"
#include "uci.h"

// Source id of the armed timer, 0 when none; only the main thread arms and
// removes it (the search thread hands its cancel to the main loop).
static guint uci_timer_source = 0;

// The ponder search (go ponder) until ponderhit or a command that stops it
// (main thread only): its time in milliseconds (-1 when its go line set no
// time), whether its go line was infinite, and whether its root has a
// single legal move (played at once on ponderhit).
struct UciPonder {
    bool active;
    int64_t milliseconds;
    bool infinite;
    bool single_move;
};
static UciPonder uci_ponder_search = {false, -1, false, false};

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

SearchLimits uci_go_clock(const char* text) {
    SearchLimits limits;
    limits.wtime = uci_clock_value(text, "wtime", 0);
    limits.btime = uci_clock_value(text, "btime", 0);
    limits.winc = uci_clock_value(text, "winc", 0);
    limits.binc = uci_clock_value(text, "binc", 0);
    limits.movestogo = uci_clock_value(text, "movestogo", 40);
    return limits;
}

// scale(p): 0.6 p up to 10000 ms, 1.2 p above, truncated.
static int64_t uci_scale(int64_t p) { return p <= 10000 ? p * 6 / 10 : p * 12 / 10; }

// Largest clock value (about two years in ms) and movestogo that the budget
// takes in; with these bounds none of its 64-bit sums and products can overflow.
static constexpr int64_t UCI_CLOCK_MAX = int64_t(1) << 36;
static constexpr int64_t UCI_MOVESTOGO_MAX = int64_t(1) << 16;

// v bounded to [low, high].
static int64_t uci_bound(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

int64_t uci_less_overhead(int64_t milliseconds, int64_t overhead) {
    return milliseconds > overhead ? milliseconds - overhead : 0;
}

uint32_t uci_time_budget(int side, const SearchLimits* limits, int64_t overhead) {
    int64_t wtime = uci_bound(limits->wtime, 0, UCI_CLOCK_MAX);
    int64_t btime = uci_bound(limits->btime, 0, UCI_CLOCK_MAX);
    // The overhead comes off the clock of the side to move.
    if (side == WHITE) wtime = uci_less_overhead(wtime, overhead);
    else btime = uci_less_overhead(btime, overhead);
    int64_t winc = uci_bound(limits->winc, 0, UCI_CLOCK_MAX);
    int64_t binc = uci_bound(limits->binc, 0, UCI_CLOCK_MAX);
    int64_t n = limits->movestogo > 0 ? uci_bound(limits->movestogo, 1, UCI_MOVESTOGO_MAX) : 1;
    int64_t budget;
    if (n == 1) {
        budget = (side == WHITE ? wtime : btime) * 8 / 10;
    } else {
        int64_t w = wtime + winc * (n - 1);
        int64_t b = btime + binc * (n - 1);
        int64_t x = uci_scale((w + (w - b) / 2) / n);
        if (x >= wtime || x < 100) x = wtime / 2;
        budget = x;
        if (side == BLACK) {
            int64_t y = uci_scale((b + (b - w - x) / 2) / n);
            if (y >= btime || y < 100) y = btime / 2;
            budget = y;
        }
    }
    if (budget < 0) budget = 0;
    return budget > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(budget);
}

void uci_timer_start(uint32_t milliseconds) {
    if (uci_timer_source != 0) fatal_error("Timer is alredy in use!\n");
    // The search thread watches the same deadline, so bestmove does not wait
    // for the main loop to wake up; the timer stays as the main thread's stop.
    search_limits_set_deadline(g_get_monotonic_time() + int64_t(milliseconds) * 1000);
    uci_timer_source = g_timeout_add(milliseconds, uci_on_timer, nullptr);
}

void uci_timer_cancel() {
    if (uci_timer_source == 0) return;
    if (!g_source_remove(uci_timer_source)) fatal_error("Can not remove timer source!\n");
    uci_timer_source = 0;
}

gboolean uci_on_timer(gpointer) {
    // Returning false destroys this source; forget its id first.
    uci_timer_source = 0;
    uci_search_stop();
    return FALSE;
}

// Whether the word starts another part of a go command (it ends a searchmoves list).
static bool uci_is_go_keyword(const std::string& word) {
    static const char* const KEYWORDS[] = {"searchmoves", "ponder", "wtime", "btime", "winc",     "binc",
                                           "movestogo",   "depth",  "nodes", "mate",  "movetime", "infinite"};
    for (const char* keyword : KEYWORDS)
        if (!g_ascii_strcasecmp(word.c_str(), keyword)) return true;
    return false;
}

// The legal move of the position whose text is the word (any case), or MOVE_NULL.
static Move uci_legal_move(Position* position, const std::string& word) {
    MoveList list;
    movegen_all(position, &list);
    for (int k = 0; k < list.count; ++k) {
        char text[6];
        move_to_text(list.moves[k], text);
        if (g_ascii_strcasecmp(word.c_str(), text) != 0) continue;
        if (!move_make(position, list.moves[k])) return MOVE_NULL;
        move_unmake(position);
        return list.moves[k];
    }
    return MOVE_NULL;
}

// Takes the searchmoves lists out of a go command's text: the legal moves they
// name go into search_move_filter (unknown and illegal ones are skipped), and
// the rest of the text is returned, its words joined by single spaces.
static std::string uci_go_take_searchmoves(const char* text, Position* position) {
    std::string rest;
    std::string word;
    bool in_list = false;
    for (const char* p = uci_next_word(text, word); !word.empty(); p = uci_next_word(p, word)) {
        if (!g_ascii_strcasecmp(word.c_str(), "searchmoves")) {
            in_list = true;
        } else if (in_list && !uci_is_go_keyword(word)) {
            Move m = uci_legal_move(position, word);
            if (m != MOVE_NULL && search_move_filter.count < uint32_t(MOVELIST_CAPACITY))
                search_move_filter.moves[search_move_filter.count++] = m;
        } else {
            in_list = false;
            rest += word;
            rest += ' ';
        }
    }
    return rest;
}

// Arms the timer of a go line, or keeps its time for ponderhit under go ponder.
static void uci_go_time(uint32_t milliseconds) {
    if (uci_ponder_search.active) uci_ponder_search.milliseconds = milliseconds;
    else uci_timer_start(milliseconds);
}

// The go line without its ponder words (which may stand anywhere), its
// words joined by single spaces.
static std::string uci_go_take_ponder(const char* text) {
    std::string rest;
    std::string word;
    for (const char* p = uci_next_word(text, word); !word.empty(); p = uci_next_word(p, word)) {
        if (!g_ascii_strcasecmp(word.c_str(), "ponder")) {
            uci_ponder_search.active = true;
            continue;
        }
        rest += word;
        rest += ' ';
    }
    return rest;
}

void uci_ponder_forget() { uci_ponder_search.active = false; }

void uci_cmd_ponderhit() {
    UciPonder& ponder = uci_ponder_search;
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
    if (!ponder.infinite) uci_search_release();
}

void uci_cmd_go(const char* full_text) {
    // 1-4. Reset the limits; every search is limited to 40 iterations. A
    // searchmoves list restricts the root and leaves the rest to be read as
    // a go line without it.
    search_limits_reset();
    uci_search_set_infinite(false);
    search_move_filter.count = 0;
    std::string without_list;
    const char* text = full_text;
    if (strcasestr(full_text, "searchmoves")) {
        without_list = uci_go_take_searchmoves(full_text, uci_position);
        text = without_list.c_str();
    }
    // Under go ponder the search runs as go infinite until ponderhit, which
    // arms the time this go line sets.
    uci_ponder_search = {false, -1, false, false};
    std::string without_ponder;
    if (strcasestr(text, "ponder")) {
        without_ponder = uci_go_take_ponder(text);
        text = without_ponder.c_str();
    }
    std::string word;
    const char* p = uci_next_word(text, word);
    search_limits_set_depth(SEARCH_DEFAULT_DEPTH);

    // 5. The first word selects the kind of search.
    int64_t value = 0;
    bool analysis = false;
    const char* first = word.c_str();
    if (!g_ascii_strcasecmp(first, "depth")) {
        if (uci_read_number(p, &value) && value >= 0) search_limits_set_depth(uint32_t(value > 127 ? 127 : value));
    } else if (!g_ascii_strcasecmp(first, "movetime")) {
        if (uci_read_number(p, &value))
            uci_go_time(uint32_t(uci_less_overhead(uci_bound(value, 0, UINT32_MAX), uci_move_overhead)));
    } else if (!g_ascii_strcasecmp(first, "infinite")) {
        // Runs until stop; a deepening that ends first (a mate, iteration 40)
        // keeps its bestmove until then.
        uci_search_set_infinite(true);
        uci_ponder_search.infinite = true;
        analysis = true;
    } else if (!g_ascii_strcasecmp(first, "mate")) {
        // Runs until stop or until iteration 40 is complete.
    } else if (!g_ascii_strcasecmp(first, "nodes")) {
        if (uci_read_number(p, &value) && value >= 0) search_limits_set_nodes(uint64_t(value));
    } else {
        SearchLimits limits = uci_go_clock(text);
        uci_go_time(uci_time_budget(uci_position->side, &limits, uci_move_overhead));
    }
    if (uci_ponder_search.active) {
        // Never a bestmove before ponderhit or stop, however the deepening ends.
        uci_search_set_infinite(true);
        MoveList list;
        movegen_all(uci_position, &list);
        int legal = 0;
        for (int k = 0; k < list.count && legal < 2; ++k)
            if (move_make(uci_position, list.moves[k])) {
                move_unmake(uci_position);
                ++legal;
            }
        uci_ponder_search.single_move = legal == 1;
    }
    // A playing level caps the nodes and widens the lines, except in analysis
    // (go infinite) and against a bare king, where it plays its best.
    uci_search_leveled = uci_limit_strength && !analysis && strength_applies(uci_position);
    if (uci_search_leveled) {
        uci_search_level = strength_level(uci_elo);
        search_limits_set_level(uci_search_level.nodes, uci_search_level.lines);
    }

    // 6. Start the search thread.
    uci_search_start(uci_position, uci_hash_table);
}
