// The UCI front end: start-up and the main loop, the command reader, the
// options, the go limits and time control, and the search thread.
#pragma once

#include <cstdint>
#include <string>

#include "hash.h"
#include "position.h"
#include "search.h"
#include "strength.h"

// The version the identity names, the build's project version (CMakeLists.txt).
#ifndef VANTROC_VERSION
#error "VANTROC_VERSION must name the version (the project version in CMakeLists.txt)"
#endif
inline constexpr const char* UCI_VERSION = VANTROC_VERSION;

// The kinds of option the uci reply announces.
enum UciOptionType : uint8_t { UCI_SPIN, UCI_CHECK, UCI_BUTTON };

// The options, in the order the uci reply lists them.
enum UciOptionId : uint8_t {
    UCI_OPTION_HASH,
    UCI_OPTION_MULTIPV,
    UCI_OPTION_THREADS,
    UCI_OPTION_MOVE_OVERHEAD,
    UCI_OPTION_CLEAR_HASH,
    UCI_OPTION_PONDER,
    UCI_OPTION_LIMIT_STRENGTH,
    UCI_OPTION_ELO,
    UCI_OPTION_CHESS960,
    UCI_OPTION_COUNT
};

// One option: a spin takes a number in [min, max], a check 0 (false) or 1
// (true), a button no value. on_change runs after the store has taken a new
// value (a button's press); without one the value is read where it is used.
struct EngineOption {
    const char* name;
    void (*on_change)();
    int32_t default_value;
    int32_t min;
    int32_t max;
    UciOptionType type;
};

// The option table, by UciOptionId: each option's name, type, default and
// range are written here alone.
extern const EngineOption engine_options[UCI_OPTION_COUNT];

// The option store: every option's current value, by UciOptionId.
extern int32_t uci_option_values[UCI_OPTION_COUNT];

// The current value of an option.
inline int32_t uci_option(UciOptionId id) { return uci_option_values[id]; }

// Stores an option's value, taken into its range, and runs its handler.
void uci_option_set(UciOptionId id, int32_t value);

// Stores every option's default without running a handler (the state the
// engine starts from, which uci_init_state builds to match).
void uci_options_reset();

extern Position* uci_position;
extern HashTable* uci_hash_table;
// What the search threads share (the stop flag, the table, the thread pool),
// and the record of the latest search, which each go fills anew. Both are
// made at start-up, like the position and the table, and handed to the
// search; the search itself reaches no global.
extern SearchShared* uci_shared;
extern Search* uci_search;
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

// Compares two texts with ASCII letters in either case taken as equal, as
// strcmp does (0 when equal), whatever the locale.
int uci_strcasecmp(const char* a, const char* b);

// The first place in text where word occurs, letters in either case, or null.
const char* uci_strcasestr(const char* text, const char* word);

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

// The main loop's input handler: carries out one line; null (the end of
// input) quits. False once the engine has quit.
bool uci_on_line(const char* line);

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
SearchClock uci_go_clock(const char* text);

// The state of the playing levels' random numbers, which setoption name
// UCI_Elo and ucinewgame set back to the rating's seed; it runs on from one
// game's moves to the next.
extern uint64_t uci_strength_state;

// The ponderhit command: the ponder search running (go ponder) goes on as the
// search its go line asked for, its time counted from now; outside a ponder
// search it does nothing.
void uci_cmd_ponderhit();

// Arms the one-shot time-control timer.
void uci_timer_start(uint32_t milliseconds);

// Disarms the time-control timer if armed (main thread only).
void uci_timer_cancel();

// Timer expiry: stops the search.
void uci_on_timer();

// Option change handlers.
void uci_option_hash();
void uci_option_threads();
void uci_option_clear_hash();
void uci_option_elo();
void uci_option_chess960();

// go perft N: the leaf count of each legal root move N plies deep, then the
// total, printed at once on the main thread (no bestmove follows).
void uci_go_perft(const char* text);

// Starts the search uci_search describes, of the position, on a thread of its own.
void uci_search_start(Position* position);

// Raises the stop flag and waits for the search thread (its bestmove is out when this returns).
void uci_search_stop();

// Whether a search thread exists that has not been joined.
bool uci_search_running();
