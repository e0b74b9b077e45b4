// The command reader: one line per callback, the command table, the identity,
// the options and the position command.
#include "uci.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "fatal.h"
#include "move.h"
#include "output.h"
#include "search.h"

Position* uci_position = nullptr;
HashTable* uci_hash_table = nullptr;
SearchShared* uci_shared = nullptr;
Search* uci_search = nullptr;

const EngineOption engine_options[UCI_OPTION_COUNT] = {
    {"Hash", uci_option_hash, 64, 1, 4096, UCI_SPIN},
    {"MultiPV", nullptr, 1, 1, SEARCH_MAX_MULTIPV, UCI_SPIN},
    {"Threads", uci_option_threads, 1, 1, SEARCH_MAX_THREADS, UCI_SPIN},
    {"Move Overhead", nullptr, 0, 0, 5000, UCI_SPIN},
    {"Clear Hash", uci_option_clear_hash, 0, 0, 0, UCI_BUTTON},
    {"Ponder", nullptr, 0, 0, 1, UCI_CHECK},
    {"UCI_LimitStrength", nullptr, 0, 0, 1, UCI_CHECK},
    {"UCI_Elo", uci_option_elo, STRENGTH_ELO_MAX, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, UCI_SPIN},
    {"UCI_Chess960", uci_option_chess960, 0, 0, 1, UCI_CHECK},
};

int32_t uci_option_values[UCI_OPTION_COUNT];

void uci_options_reset() {
    for (int id = 0; id < UCI_OPTION_COUNT; ++id) uci_option_values[id] = engine_options[id].default_value;
    move_text_set_chess960(uci_option(UCI_OPTION_CHESS960));
}

void uci_option_set(UciOptionId id, int32_t value) {
    const EngineOption& option = engine_options[id];
    uci_option_values[id] = value < option.min ? option.min : value > option.max ? option.max : value;
    if (option.on_change) option.on_change();
}

bool uci_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

const char* uci_next_word(const char* text, std::string& word) {
    while (uci_is_space(*text)) ++text;
    const char* start = text;
    while (*text && !uci_is_space(*text)) ++text;
    word.assign(start, size_t(text - start));
    return text;
}

// The ASCII letter in lower case; any other byte as it is.
static int uci_lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : (unsigned char)c; }

int uci_strcasecmp(const char* a, const char* b) {
    while (*a && uci_lower(*a) == uci_lower(*b)) ++a, ++b;
    return uci_lower(*a) - uci_lower(*b);
}

const char* uci_strcasestr(const char* text, const char* word) {
    for (; *text; ++text) {
        size_t k = 0;
        while (word[k] && uci_lower(text[k]) == uci_lower(word[k])) ++k;
        if (!word[k]) return text;
    }
    return *word ? nullptr : text;
}

int32_t uci_hash_limit = 0;

int32_t uci_hash_size(int32_t value) { return uci_hash_limit && value > uci_hash_limit ? uci_hash_limit : value; }

void uci_option_hash() { hash_resize(uci_hash_table, uci_hash_size(uci_option(UCI_OPTION_HASH))); }

int32_t uci_threads_limit = 0;

void uci_option_threads() {
    int32_t value = uci_option(UCI_OPTION_THREADS);
    search_threads_set(uci_shared, uci_threads_limit && value > uci_threads_limit ? uci_threads_limit : value);
}

void uci_option_clear_hash() {
    // The table's slots are zeroed in place; with empty caches the next search
    // is the one a fresh process would make.
    hash_resize(uci_hash_table, int(uci_hash_table->size / 65536));
    search_threads_clear(uci_shared);
}

uint64_t uci_strength_state = 0;

void uci_option_elo() { uci_strength_state = strength_seed(uci_option(UCI_OPTION_ELO)); }

// Castling is read and written as the king taking its rook in Chess960.
void uci_option_chess960() { move_text_set_chess960(uci_option(UCI_OPTION_CHESS960) != 0); }

void uci_print_identity() {
    char buffer[1024];
    int n = snprintf(buffer, sizeof buffer, "id name Vantroc %s\nid author Quessary\n", UCI_VERSION);
    for (const EngineOption& option : engine_options) {
        size_t room = sizeof buffer - size_t(n);
        if (option.type == UCI_SPIN)
            n += snprintf(buffer + n, room, "option name %s type spin default %i min %i max %i\n", option.name,
                          option.default_value, option.min, option.max);
        else if (option.type == UCI_CHECK)
            n += snprintf(buffer + n, room, "option name %s type check default %s\n", option.name,
                          option.default_value ? "true" : "false");
        else n += snprintf(buffer + n, room, "option name %s type button\n", option.name);
    }
    n += snprintf(buffer + n, sizeof buffer - size_t(n), "uciok\n");
    output_write(buffer, size_t(n));
}

void uci_cmd_position(const char* text) {
    std::string word;
    const char* rest = uci_next_word(text, word);
    if (!uci_strcasecmp(word.c_str(), "startpos")) {
        position_set_start(uci_position);
        rest = uci_next_word(rest, word);
        if (!uci_strcasecmp(word.c_str(), "moves")) move_play_list(uci_position, rest);
    } else if (!uci_strcasecmp(word.c_str(), "fen")) {
        if (const char* error = position_set_fen(uci_position, rest)) {
            position_set_start(uci_position);
            fatal_error("%s", error);
        }
        if (const char* moves = strstr(rest, "moves")) move_play_list(uci_position, moves + 5);
    }
}

// Says that the option keeps its value, as the word is not what it takes.
static void uci_reply_unchanged(const EngineOption* option, const std::string& word, const char* takes) {
    std::string reply = std::string("info string ") + option->name + ": value '" + word.substr(0, 32) + "' is not " +
                        takes + ", the option is unchanged\n";
    output_write(reply.data(), reply.size());
}

void uci_cmd_setoption(const char* text) {
    std::string word;
    const char* rest = uci_next_word(text, word);
    if (uci_strcasecmp(word.c_str(), "name")) fatal_error("Wrong uci command!\n");
    // The name is the words between "name" and "value", joined by single spaces.
    std::string name;
    bool has_value = false;
    for (;;) {
        rest = uci_next_word(rest, word);
        if (word.empty()) break;
        if (!uci_strcasecmp(word.c_str(), "value")) {
            has_value = true;
            break;
        }
        if (!name.empty()) name += ' ';
        name += word;
    }
    int id = 0;
    while (id < UCI_OPTION_COUNT && uci_strcasecmp(engine_options[id].name, name.c_str())) ++id;
    if (id == UCI_OPTION_COUNT) return;
    const EngineOption* option = &engine_options[id];
    if (option->type == UCI_BUTTON) {
        option->on_change();
        return;
    }
    if (!has_value) return;
    uci_next_word(rest, word);
    if (option->type == UCI_CHECK) {
        bool is_true = !uci_strcasecmp(word.c_str(), "true");
        if (is_true || !uci_strcasecmp(word.c_str(), "false")) {
            uci_option_set(UciOptionId(id), is_true);
        } else {
            uci_reply_unchanged(option, word, "true or false");
        }
        return;
    }
    char* end = nullptr;
    long long value = strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end) {
        // Not a number: the option keeps its value, and the engine says so.
        uci_reply_unchanged(option, word, "a number");
        return;
    }
    // A number out of range (however large: strtoll saturates) is taken to
    // the nearest end of the range, as a GUI's "more" button expects.
    if (value < option->min) value = option->min;
    if (value > option->max) value = option->max;
    uci_option_set(UciOptionId(id), int32_t(value));
}

// Ends any running search as stop does and disarms its timer.
static void uci_search_halt() {
    uci_timer_cancel();
    uci_search->ponder.active = false;
    uci_search_stop();
}

bool uci_dispatch_line(const char* line) {
    std::string command;
    const char* rest = uci_next_word(line, command);
    if (command.empty()) return true;  // an empty or blank line has no command
    const char* name = command.c_str();
    if (!uci_strcasecmp(name, "stop") || !uci_strcasecmp(name, "ucinewgame")) {
        // ucinewgame also starts the level's random numbers again; it resets
        // nothing else. Every search starts from an empty history and a table
        // whose slots all count as free, but the table still holds the keys
        // and moves of earlier searches, which order the next search's moves.
        uci_search_halt();
        if (uci_strcasecmp(name, "stop")) uci_strength_state = strength_seed(uci_option(UCI_OPTION_ELO));
    } else if (!uci_strcasecmp(name, "go")) {
        uci_search_halt();
        uci_cmd_go(rest);
    } else if (!uci_strcasecmp(name, "position")) {
        uci_search_halt();
        uci_cmd_position(rest);
    } else if (!uci_strcasecmp(name, "uci")) {
        uci_print_identity();
    } else if (!uci_strcasecmp(name, "setoption")) {
        uci_search_halt();
        uci_cmd_setoption(rest);
    } else if (!uci_strcasecmp(name, "ponderhit")) {
        uci_cmd_ponderhit();
    } else if (!uci_strcasecmp(name, "isready")) {
        output_write("readyok\n", 8);
    } else if (!uci_strcasecmp(name, "debug")) {
        // The search works on its own copy, so this is the position it started from.
        std::string dump = position_dump(uci_position);
        output_write(dump.data(), dump.size());
    } else if (!uci_strcasecmp(name, "quit")) {
        uci_quit();
        return false;
    } else {
        std::string reply = "Wrong uci command:" + command + "\n";
        output_write(reply.data(), reply.size());
    }
    return true;
}

bool uci_on_line(const char* line) {
    // The end of input ends the engine as quit does.
    if (!line) {
        uci_quit();
        return false;
    }
    return uci_dispatch_line(line);
}
