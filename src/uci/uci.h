// The UCI front end: start-up and the main loop, the command reader, the
// options, the go limits and time control, and the search thread.
#pragma once

#include <glib.h>

#include <cstdint>
#include <string>

#include "hash.h"
#include "position.h"
#include "strength.h"

inline constexpr double UCI_VERSION = 1.1;

// The kinds of option the uci reply announces.
enum UciOptionType : uint8_t { UCI_SPIN, UCI_CHECK, UCI_BUTTON };

// One option: a spin takes a number in [min, max], a check 0 (false) or 1
// (true), a button no value (on_change gets 0).
struct EngineOption {
    const char* name;
    void (*on_change)(int32_t value);
    int32_t default_value;
    int32_t min;
    int32_t max;
    UciOptionType type;
};

inline constexpr int UCI_OPTION_COUNT = 8;
extern const EngineOption engine_options[UCI_OPTION_COUNT];

// The clock values of one go command, in milliseconds.
struct SearchLimits {
    int64_t wtime;
    int64_t btime;
    int64_t winc;
    int64_t binc;
    int64_t movestogo;
};

extern Position* uci_position;
extern HashTable* uci_hash_table;
extern GMainLoop* uci_main_loop;
extern GIOChannel* uci_channel;
// Test and fuzzing hook, 0 (no limit) in the engine: when set, the largest
// table in MiB that the engine allocates (the default table included).
extern int32_t uci_hash_limit;
// Test and fuzzing hook, 0 (no limit) in the engine: when set, the most search
// threads the Threads option makes.
extern int32_t uci_threads_limit;

// Whether c separates the words of a command line (space, tab, CR, LF, VT, FF).
bool uci_is_space(char c);

// Reads the next word of text into word (empty at the end) and returns the
// position right after it.
const char* uci_next_word(const char* text, std::string& word);

// The table size in MiB for a requested one, within uci_hash_limit.
int32_t uci_hash_size(int32_t value);

// Builds the tables, the position and the table, runs the main loop until quit.
void uci_start();

// Creates the engine's state without the loop (tests and fuzzing drive commands directly).
void uci_init_state();

// Stops any search and releases the position and the table.
void uci_release_state();

// The quit command: stops any search, releases everything and ends the loop.
void uci_quit();

// Watch callback: reads one line from the channel and carries it out.
gboolean uci_on_input(GIOChannel* channel, GIOCondition condition, gpointer data);

// Carries out one command line; returns false after quit.
bool uci_dispatch_line(const char* line);

// The reply to uci.
void uci_print_identity();

// The position command (text after the command word).
void uci_cmd_position(const char* text);

// The setoption command (text after the command word).
void uci_cmd_setoption(const char* text);

// The go command (text after the command word).
void uci_cmd_go(const char* text);

// The clock values of a go line in clock mode (the text after the command
// word): each keyword's value where it first occurs, its default where it is
// missing (0 ms, movestogo 40).
SearchLimits uci_go_clock(const char* text);

// Milliseconds to think for the side to move under the clock values, after
// overhead milliseconds are taken off its clock (see uci_less_overhead).
uint32_t uci_time_budget(int side, const SearchLimits* limits, int64_t overhead = 0);

// A time in milliseconds less the overhead, never below 0: the lag a GUI or
// a loaded machine adds to every move.
int64_t uci_less_overhead(int64_t milliseconds, int64_t overhead);

// The Move Overhead option, in milliseconds (0: none).
extern int32_t uci_move_overhead;

// The Ponder option: whether bestmove names the reply the engine expects.
extern bool uci_ponder;

// UCI_LimitStrength and UCI_Elo: whether searches play at a level, its
// rating, and the state of the level's random numbers, which setoption name
// UCI_Elo and ucinewgame set back to the rating's seed.
extern bool uci_limit_strength;
extern int32_t uci_elo;
extern uint64_t uci_strength_state;
// Whether the search go started plays at a level, and that level; written
// by go before the search starts, read by the search thread at its end.
extern bool uci_search_leveled;
extern StrengthLevel uci_search_level;

// The ponderhit command: the ponder search running (go ponder) goes on as the
// search its go line asked for, its time counted from now; outside a ponder
// search it does nothing.
void uci_cmd_ponderhit();

// Forgets the ponder search, if any (a command has stopped it).
void uci_ponder_forget();

// Arms the one-shot time-control timer.
void uci_timer_start(uint32_t milliseconds);

// Disarms the time-control timer if armed (main thread only).
void uci_timer_cancel();

// Timer expiry: stops the search.
gboolean uci_on_timer(gpointer data);

// Option change handlers.
void uci_option_hash(int32_t value);
void uci_option_multipv(int32_t value);
void uci_option_threads(int32_t value);
void uci_option_move_overhead(int32_t value);
void uci_option_clear_hash(int32_t value);
void uci_option_ponder(int32_t value);
void uci_option_limit_strength(int32_t value);
void uci_option_elo(int32_t value);

// Starts the search of the position on a thread of its own.
void uci_search_start(Position* position, HashTable* table);

// Raises the stop flag and waits for the search thread (its bestmove is out when this returns).
void uci_search_stop();

// Makes the next search started hold its bestmove until uci_search_stop, even
// when its deepening ends by itself (go infinite).
void uci_search_set_infinite(bool infinite);

// Whether a search thread exists that has not been joined.
bool uci_search_running();

// Lets the running search print its bestmove as soon as its deepening ends
// (at once if it has ended): the end of a hold set by uci_search_set_infinite.
void uci_search_release();
