// Alpha-beta search with quiescence, the move picker, and the root search
// with iterative deepening, aspiration windows, MultiPV and info lines.
#pragma once

#include <atomic>
#include <cstdint>

#include "control.h"
#include "eval.h"
#include "hash.h"
#include "move.h"
#include "position.h"

inline constexpr int SEARCH_MATE = 30000;
inline constexpr int SEARCH_INFINITY = 30001;
inline constexpr int SEARCH_MAX_MULTIPV = 20;
// The history counters saturate here, so a counter always fits an int32 score.
inline constexpr uint32_t SEARCH_HISTORY_MAX = 0x7FFFFFFF;

// Longest principal variation a line shows, root move excluded.
inline constexpr int SEARCH_MAX_PV = 64;
// Plies below the root that collect a principal variation; deeper nodes
// (endless checks) report none.
inline constexpr unsigned SEARCH_PV_PLIES = 128;

// The principal variations collected during the search: row p holds the best
// line found so far from the node p plies below the root moves (p = 0 is the
// position after a root move), length[p] moves long.
struct SearchPv {
    uint8_t length[SEARCH_PV_PLIES];
    Move moves[SEARCH_PV_PLIES][SEARCH_MAX_PV];
};

// The line cache: the lines of recent exact results by position key, so that
// a line cut short by an exact table entry can be shown in full. It only
// feeds the report; the search never reads it.
inline constexpr uint32_t SEARCH_PV_CACHE_SIZE = 4096;
struct SearchPvCacheEntry {
    uint64_t key;
    int32_t depth;
    uint8_t length;
    Move moves[SEARCH_MAX_PV];
};
struct SearchPvCache {
    SearchPvCacheEntry entries[SEARCH_PV_CACHE_SIZE];
};

// The lines shown: by position key, the move a line the report showed went
// on with from there and how many moves it had left, so that a line a later
// search cuts short (its table holds other entries by then) can go on as it
// was shown. A position keeps the longest line shown through it. Like the
// line cache, it only feeds the report.
inline constexpr uint32_t SEARCH_SHOWN_SIZE = 16384;
struct SearchShownEntry {
    uint64_t key;
    Move move;
    uint8_t length;
};
struct SearchShownLines {
    SearchShownEntry entries[SEARCH_SHOWN_SIZE];
};

// What only the main thread keeps, for the report: the lines being
// collected, the line cache and the lines shown. Helpers have none.
struct SearchLines {
    SearchPv pv;
    SearchPvCache pv_cache;
    SearchShownLines shown;  // the lines shown, by the positions along them
};

// One root move and the result of its last search. A depth of 0 means it has
// not been searched yet; bound tells whether score is exact or only a bound
// (HASH_EXACT, HASH_LOWER, HASH_UPPER: the values of the table's bounds).
struct RootMove {
    Move move;
    int32_t score;
    int32_t depth;
    uint32_t seldepth;
    uint8_t bound;
    bool reported;               // whether a line has shown this result
    Move pv[SEARCH_MAX_PV + 1];  // the line after move, MOVE_NULL-terminated
    int32_t mate;                // a mate score's line ends in mate in this many moves (< 0: mated); else 0
};

struct RootMoveList {
    uint32_t count;
    uint32_t pv_count;
    Move shown_first;  // the move of the first line last printed
    RootMove moves[MOVELIST_CAPACITY];
};

// Everything that belongs to one search thread. Thread 0 is the main thread:
// it alone reports, and its result is the search's. The others (helpers)
// search the same root on their own and share only the table. The record
// starts on a cache line of its own, and the node counter and the count of
// table slots taken, which its thread writes and the others read, have a
// line to themselves.
struct alignas(64) SearchThread {
    alignas(64) std::atomic<uint64_t> nodes;  // nodes this thread searched in the current search
    std::atomic<uint64_t> hash_taken;         // free table slots this thread's stores took
    char counters_line_rest[64 - 2 * sizeof(std::atomic<uint64_t>)];  // left empty: the counters' line
    alignas(64) int index;                                            // 0: the main thread
    bool keeps_lines;                              // whether it collects lines (lines set: the main thread alone)
    bool helpers_pending;                          // main thread: the helpers join after its first iteration
    SearchShared* shared;                          // what every thread shares
    Search* search;                                // the search running, set when it starts
    const std::atomic<SearchStopTest>* stop_test;  // the search's test this thread polls at every node
    uint64_t other_nodes;                          // the other threads' nodes at the last look (node limit)
    uint32_t seldepth;                             // deepest ply reached by the current root move's search
    uint32_t depth;                                // iteration in progress
    uint32_t history[64][64];                      // quiet-move history, zeroed at every search
    SearchLines* lines;                            // the main thread's report records; null in helpers
    RootMoveList root;
    EvalCache* eval_cache;
    EvalCache* line_eval_cache;  // the lines' own (main thread; null in helpers), never the search's
    Position position;           // the thread's copy of the root position
};

// Adds one node to the thread's counter (only its own thread writes it).
inline void search_count_node(SearchThread* thread) {
    thread->nodes.store(thread->nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Asks the search's stop test for this thread.
inline int search_should_stop(SearchThread* thread) {
    return thread->stop_test->load(std::memory_order_relaxed)(thread);
}

// A shared record for the table, with the main thread's record and no
// helpers, the flag down.
SearchShared* search_shared_new(HashTable* table);

// Ends the helper threads and releases every record, then the shared record.
void search_shared_free(SearchShared* shared);

// The record of thread `index` (0: the main thread).
SearchThread* search_thread(SearchShared* shared, int index);

// Number of search threads (1 until search_threads_set).
int search_thread_count(const SearchShared* shared);

// Makes the search threads: count records and count - 1 helper threads that
// wait for searches. Call only while no search runs.
void search_threads_set(SearchShared* shared, int count);

// Nodes of the current search, summed over every thread.
uint64_t search_nodes_total(const SearchShared* shared);

// Permille of the table in use: the slots counted free when the search began
// its generation less those the threads have taken since.
uint32_t search_hash_full_permille(const SearchShared* shared);

// Empties the history, the line cache, the lines shown and the evaluation
// caches of every thread (the next search then starts as in a fresh process).
void search_threads_clear(SearchShared* shared);

// Wakes every helper to search the root its record holds; they run until the
// stop flag.
void search_helpers_start(SearchShared* shared);

// Waits until every helper has ended its search.
void search_helpers_wait(SearchShared* shared);

// Prepares a thread's record for a search of the record: no nodes, empty
// history, and the search's stop test to poll (the main thread's or the
// helpers').
void search_thread_prepare(SearchThread* thread, Search* search);

// A helper's search: the root its record holds, deepened until the stop flag
// or the depth limit, printing nothing.
void search_helper_run(SearchThread* helper);

// Zeroes the thread's history counters.
void search_history_clear(SearchThread* thread);

// Raises a quiet move's history counter by 2^depth, saturating at SEARCH_HISTORY_MAX.
void search_history_reward(SearchThread* thread, Move m, int depth);

// Earlier occurrences of the current position inside the fifty-move window.
int search_repetition_count(const Position* position);

// Negamax alpha-beta search below the root; score for the side to move.
int search_alpha_beta(SearchThread* thread, Position* position, int alpha, int beta, int depth, int null_allowed,
                      unsigned ply);

// Captures and promotions until the position is quiet.
int search_quiescence(SearchThread* thread, Position* position, int alpha, int beta, unsigned ply);

// Makes the next legal move of the list in score order; 0 when exhausted.
int search_next_move(Position* position, MoveList* list);

// As search_next_move, and starts loading the table slot of the move after
// the one it makes, so that the load overlaps the search of this one.
int search_next_move_prefetch(Position* position, MoveList* list, const HashTable* table);

// Goes on with the line (`made` moves of it already made on the position)
// from the position reached, while it is shorter than `wanted`: at each
// position the line cache's line from there, else the table's move, else
// the line shown before from there, else the move to the position the table
// rates best for the side to move. Every move is checked for legality, the
// line stops before it would repeat a position, and it ends with MOVE_NULL.
// The added moves stay made; returns the line's length.
int search_extend_line(SearchThread* thread, Position* position, Move* line, int made, int wanted);

// Fills the entry's line after its root move, which is made on the position
// (left as it was): the line the search collected for an exact score, none
// for a bound, then completed (search_extend_line, and where that finds no
// move, a one-ply search with quiescence on the lines' own evaluation
// cache) to at least the depth in moves, a reply, and the length of the
// line shown before from there. A mate score's line goes on to the mate,
// finished by a small mate search when the table falls short, and sets the
// entry's mate; a line that cannot reach it keeps the usual length. Only
// the main thread collects lines. It reads the table, counts no node and
// touches none of the search's caches: the search never sees it. A line
// ends at a position that repeats one of the line or the game; a completed
// tail that would run into one is cut unless the score is a draw.
void search_collect_pv(SearchThread* thread, Position* position, RootMove* entry, int depth);

// After the search, when the best root move is a mate: the winner plays the
// shortest mate the mate search proves among all root moves, the loser the
// longest defence (a mate it cannot prove within its reach counting as
// longest), the lowest move code among equals, whatever order the search
// left. The chosen move heads the list, its line ends in the mate it was
// chosen for, and a changed line is marked to be shown again. The position
// is left as it was; the table is not read, so the choice depends on the
// position alone.
void search_choose_mate(SearchThread* thread, Position* position, RootMoveList* root);

// The reply a bestmove names for pondering after the entry's move: the
// second move of its line, the table's move, or the first legal reply;
// MOVE_NULL when the move ends the game. The position is left as it was.
Move search_expected_reply(SearchThread* thread, Position* position, const RootMove* entry);

// The legal moves of the position: captures in generation order, then quiet moves.
void search_root_moves(SearchThread* thread, Position* position, RootMoveList* root);

// Iterative deepening from the thread's depth until a stop, a mate or the depth limit.
void search_iterate(SearchThread* thread, Position* position, RootMoveList* root);

// One iteration at the given depth over every root move.
void search_root(SearchThread* thread, Position* position, RootMoveList* root, int depth);

// Seconds since the thread's search started.
double search_seconds(const SearchThread* thread);

// Whole milliseconds in a time given in seconds (the unit of the info lines).
unsigned long long search_milliseconds(double seconds);

// Prints the currmovenumber line.
void search_print_currmove(int number, Move move);

// Whether the entry's score can be shown: a mate whose line ends in it, or a
// score within the evaluation's range. Anything else is a window's edge the
// search passed on, or a mate the lines could not take to its end.
bool search_score_showable(const RootMove* entry);

// Prints the principal-variation lines of the first pv_count root moves that
// have been searched, each with the search's current time and the node count
// of all threads; a score that is only a bound carries lowerbound or
// upperbound, and a mate score whose line ends in the mate is score mate N.
void search_print_pv_lines(const SearchThread* thread, RootMoveList* root);

// Prints the lines after a search of the root entry at k, unless its score
// is only a bound: a bound is a window's edge, not an evaluation, and GUIs
// would show it as one.
void search_report(const SearchThread* thread, RootMoveList* root, uint32_t k);

// At the end of an iteration, completed or stopped: prints the lines once
// more when the best move's last result has not been shown (it was a bound,
// or the search stopped before its exact score) or another move heads the
// lines shown last, so that the last line names the move the search plays.
void search_report_final(const SearchThread* thread, RootMoveList* root);

// Prints the one line of a root without legal moves: a mate or a stalemate.
void search_print_no_move(const Position* position);

// Appends each move of a MOVE_NULL-terminated sequence and a space to out.
char* search_format_pv(char* out, const Move* pv);

// Nodes per second of all threads so far, 0 before any time has passed.
uint64_t search_nps(const SearchShared* shared, double seconds);

// Runs one whole search of the position under the search record's limits,
// on the main thread's record (thread 0 of its shared record) with every
// helper: empty histories, a new table generation, the root list
// (restricted by the record's searchmoves), then the deepening. It is
// skipped at depth limit 0 and without legal moves; a single legal move
// under a clock is searched to depth 1 only. The main thread's root list
// holds the result; its first move is the best. Every helper has ended when
// it returns.
void search_run(SearchThread* thread, Search* search, const Position* position);
