// Alpha-beta search with quiescence, the move picker, and the root search
// with iterative deepening, aspiration windows, MultiPV and info lines.
#pragma once

#include <glib.h>

#include <atomic>
#include <cstdint>

#include "control.h"
#include "hash.h"
#include "move.h"
#include "position.h"

inline constexpr int SEARCH_MATE = 30000;
inline constexpr int SEARCH_INFINITY = 30001;
inline constexpr int SEARCH_MAX_MULTIPV = 20;
// The history counters saturate here, so a counter always fits an int32 score.
inline constexpr uint32_t SEARCH_HISTORY_MAX = 0x7FFFFFFF;

extern uint32_t search_history[64][64];
extern uint32_t search_seldepth;
extern std::atomic<int32_t> search_multipv;
// The table the running search probes and stores into.
extern HashTable* search_table;

struct RootMove {
    Move move;
    int32_t score;
    int32_t depth;
    uint32_t seldepth;
    uint64_t nps;
    double time;
    uint64_t nodes;
    uint32_t hashfull;
    Move pv[11];
};

struct RootMoveList {
    uint32_t count;
    uint32_t pv_count;
    RootMove moves[MOVELIST_CAPACITY];
};

// Stores the number of principal variations the next search reports.
void search_set_multipv(int value);

// Zeroes the history counters.
void search_history_clear();

// Raises a quiet move's history counter by 2^depth, saturating at SEARCH_HISTORY_MAX.
void search_history_reward(Move m, int depth);

// Earlier occurrences of the current position inside the fifty-move window.
int search_repetition_count(const Position* position);

// Negamax alpha-beta search below the root; score for the side to move.
int search_alpha_beta(Position* position, int alpha, int beta, int depth, int null_allowed, unsigned ply);

// Captures and promotions until the position is quiet.
int search_quiescence(Position* position, int alpha, int beta, unsigned ply);

// Makes the next legal move of the list in score order; 0 when exhausted.
int search_next_move(Position* position, MoveList* list);

// As search_next_move, and starts loading the table slot of the move after
// the one it makes, so that the load overlaps the search of this one.
int search_next_move_prefetch(Position* position, MoveList* list, const HashTable* table);

// The legal moves of the position: captures in generation order, then quiet moves.
void search_root_moves(Position* position, RootMoveList* root);

// Iterative deepening from search_iteration_depth until a stop, a mate or the depth limit.
void search_iterate(Position* position, RootMoveList* root, GTimer* timer);

// Orders the first pv_count root entries by score, highest first, keeping the
// order of equal scores; true when an entry moved.
bool search_sort_pv(RootMoveList* root);

// One iteration at the given depth over every root move.
void search_root(Position* position, RootMoveList* root, int depth, GTimer* timer);

// Whole milliseconds in a time given in seconds (the unit of the info lines).
unsigned long long search_milliseconds(double seconds);

// Prints the currmovenumber line.
void search_print_currmove(int number, Move move);

// Prints the principal-variation lines of the first pv_count root moves.
void search_print_pv_lines(const RootMoveList* root);

// Appends each move of a MOVE_NULL-terminated sequence and a space to out.
char* search_format_pv(char* out, const Move* pv);

// Runs one whole search of the position with the table under the limits set in
// the control state: empty history, cleared table, the root list, then the
// deepening (skipped at depth limit 0 or with at most one legal move). The
// root list holds the result; its first move is the best.
void search_run(Position* position, HashTable* table, RootMoveList* root, GTimer* timer);
