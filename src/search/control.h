// Search control: the record of one search (what a go line asked for: the
// limits, the deadline, the stop tests, the lines, the root moves, the
// playing level, the ponder state and the hold on the bestmove) and the
// record every search thread shares for the life of the process (the stop
// flag, the table and the thread pool). A search thread reaches both from
// its own record (SearchThread::search and ::shared).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "hash.h"
#include "move.h"
#include "platform.h"
#include "strength.h"

inline constexpr uint32_t SEARCH_DEFAULT_DEPTH = 40;
// Most threads the Threads option admits.
inline constexpr int SEARCH_MAX_THREADS = 256;

struct SearchThread;

// A stop test: whether the search should stop now; the thread asking is
// passed first.
using SearchStopTest = int (*)(SearchThread*);

// The root moves a search is restricted to (go searchmoves); count 0: all.
struct SearchMoveFilter {
    uint32_t count;
    Move moves[MOVELIST_CAPACITY];
};

// The ponder state of a search started by go ponder, until ponderhit or a
// command that stops it (main thread only): the time in milliseconds its go
// line set (-1: none), whether that line was infinite, and whether the root
// has a single legal move (played at once on ponderhit).
struct SearchPonder {
    bool active;
    int64_t milliseconds;
    bool infinite;
    bool single_move;
};

// One search. go fills it before the search starts; afterwards only these
// change while it runs: the deadline and the stop tests (ponderhit arms the
// clock), the depth limit (the search itself lowers it to 1 for a single
// legal move in a game under the clocks), and the hold (stop, ponderhit, quit). Every
// search thread reads it through its record and keeps no copy.
struct Search {
    // Deepest iteration (the main thread's iteration count is its own depth).
    std::atomic<uint32_t> depth_limit;
    // go nodes: the nodes of all threads (0: none).
    uint64_t node_limit;
    // Whether the go line gave the clocks (wtime, btime): a game, where a
    // single legal move is played at once.
    bool clock_game;
    // The node cap: the smaller of the shared record's cap and a playing
    // level's budget (0: none).
    uint64_t node_cap;
    // Monotonic time (platform_time_us) at which a timed search stops
    // itself; 0 while the search has no time limit.
    std::atomic<int64_t> deadline;
    // When the search started (platform_time_us): the info lines' time counts from it.
    int64_t start_time;
    // The test the main thread polls, the test the helpers poll, and under a
    // node cap the test that runs behind the cap.
    std::atomic<SearchStopTest> stop_test;
    std::atomic<SearchStopTest> helper_test;
    std::atomic<SearchStopTest> capped_test;
    // Lines reported (MultiPV), and the lines a playing level searches at
    // least (0 without a level).
    uint32_t multipv;
    uint32_t level_lines;
    SearchMoveFilter move_filter;
    // Whether the search plays at a level, and that level.
    bool leveled;
    StrengthLevel level;
    SearchPonder ponder;
    // Whether the bestmove names the reply the search expects (the Ponder
    // option when go came).
    bool expect_reply;
    // The hold on the bestmove, guarded by lock (signal wakes the search
    // thread): whether the search may print its bestmove once its deepening
    // has ended (false under go infinite and go ponder until released), and
    // whether stop, the clock or quit has told it to end (its own stop at a
    // node cap does not count; a level's pause waits for it).
    bool released;
    bool told_to_stop;
    std::mutex lock;
    std::condition_variable signal;
};

// What every search thread shares for the life of the process: the stop
// flag, the table, and the thread pool (the records, [0] the main thread's,
// and the helper threads with what they wait on: a new search, when the
// generation count moves on, or the end).
struct SearchShared {
    std::atomic<int32_t> stop;
    HashTable* table;
    // Test and fuzzing hook, 0 (no cap) in the engine: when set, every search
    // also stops once the nodes of all threads pass this many.
    uint64_t node_cap;
    SearchThread* records[SEARCH_MAX_THREADS];
    std::atomic<int> count;
    std::thread helpers[SEARCH_MAX_THREADS];
    std::mutex pool_lock;
    std::condition_variable pool_wake;
    std::condition_variable pool_done;
    uint64_t pool_generation;
    int pool_running;
    bool pool_quit;
};

// The clock values of one go command, in milliseconds.
struct SearchClock {
    int64_t wtime;
    int64_t btime;
    int64_t winc;
    int64_t binc;
    int64_t movestogo;
};

// Milliseconds to think for the side to move under the clock values, after
// overhead milliseconds are taken off its clock (see search_less_overhead).
uint32_t search_time_budget(int side, const SearchClock* clock, int64_t overhead = 0);

// A time in milliseconds less the overhead, never below 0: the lag a GUI or
// a loaded machine adds to every move.
int64_t search_less_overhead(int64_t milliseconds, int64_t overhead);

// Starts a search record afresh: no limits but the flag, the hold released,
// nothing pondered, no level, one line; the node cap is the shared record's.
void search_limits_reset(Search* search, const SearchShared* shared);

// Sets the deepest iteration and selects the depth stop test.
void search_limits_set_depth(Search* search, uint32_t depth);

// Sets the node budget and selects the node stop test.
void search_limits_set_nodes(Search* search, uint64_t nodes);

// Caps the search at a playing level's node budget (all threads), on top of
// whatever limit go set, and has it search at least that many lines.
void search_limits_set_level(Search* search, uint64_t nodes, uint32_t lines);

// Keeps the depth test and adds a deadline the search thread checks itself,
// so that a timed search ends on time even when the main loop is slow to
// wake. It may be called while the search runs (ponderhit): every thread
// sees the new test at its next poll.
void search_limits_set_deadline(Search* search, int64_t deadline);

// The stop flag alone.
int search_stop_test_flag(SearchThread* thread);

// Stops once the thread's iteration in progress is past the depth limit.
int search_stop_test_depth(SearchThread* thread);

// The depth test, and a look at the clock every 256 nodes.
int search_stop_test_deadline(SearchThread* thread);

// Stops once the nodes of all threads are past the node limit.
int search_stop_test_nodes(SearchThread* thread);

// Sets whether the search may print its bestmove; releasing wakes its thread.
void search_hold_set_released(Search* search, bool released);

// Tells the search it is to end (stop, the clock or quit) and releases it.
void search_hold_tell_stop(Search* search);

// Blocks the calling (search) thread until the search is released.
void search_hold_wait_release(Search* search);

// Waits up to milliseconds, never past the deadline of a timed search (no
// wait without one), and less when the search is told to stop meanwhile.
void search_hold_pause(Search* search, uint32_t milliseconds);
