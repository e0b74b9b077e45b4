// The time budget of a move under a clock.
#include "control.h"

// scale(p): 0.6 p up to 10000 ms, 1.2 p above, truncated.
static int64_t search_scale(int64_t p) { return p <= 10000 ? p * 6 / 10 : p * 12 / 10; }

// Largest clock value (about two years in ms) and movestogo that the budget
// takes in; with these bounds none of its 64-bit sums and products can overflow.
static constexpr int64_t SEARCH_CLOCK_MAX = int64_t(1) << 36;
static constexpr int64_t SEARCH_MOVESTOGO_MAX = int64_t(1) << 16;

// v bounded to [low, high].
static int64_t search_clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

int64_t search_less_overhead(int64_t milliseconds, int64_t overhead) {
    return milliseconds > overhead ? milliseconds - overhead : 0;
}

uint32_t search_time_budget(int side, const SearchClock* clock, int64_t overhead) {
    int64_t wtime = search_clamp(clock->wtime, 0, SEARCH_CLOCK_MAX);
    int64_t btime = search_clamp(clock->btime, 0, SEARCH_CLOCK_MAX);
    // The overhead comes off the clock of the side to move.
    if (side == WHITE) wtime = search_less_overhead(wtime, overhead);
    else btime = search_less_overhead(btime, overhead);
    int64_t winc = search_clamp(clock->winc, 0, SEARCH_CLOCK_MAX);
    int64_t binc = search_clamp(clock->binc, 0, SEARCH_CLOCK_MAX);
    int64_t n = clock->movestogo > 0 ? search_clamp(clock->movestogo, 1, SEARCH_MOVESTOGO_MAX) : 1;
    int64_t budget;
    if (n == 1) {
        budget = (side == WHITE ? wtime : btime) * 8 / 10;
    } else {
        int64_t w = wtime + winc * (n - 1);
        int64_t b = btime + binc * (n - 1);
        int64_t x = search_scale((w + (w - b) / 2) / n);
        if (x >= wtime || x < 100) x = wtime / 2;
        budget = x;
        if (side == BLACK) {
            int64_t y = search_scale((b + (b - w - x) / 2) / n);
            if (y >= btime || y < 100) y = btime / 2;
            budget = y;
        }
    }
    if (budget < 0) budget = 0;
    return budget > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(budget);
}
