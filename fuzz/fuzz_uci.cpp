// Fuzz target: the UCI command dispatcher fed arbitrary lines, searches
// capped at a few nodes, without a main loop (what the loop has ready is run
// by hand between lines so timers and search ends still run).
#include <cstddef>
#include <cstdint>
#include <string>

#include "control.h"
#include "fuzz_support.h"
#include "platform.h"
#include "search.h"
#include "uci.h"

// Largest number of lines carried out per input.
static constexpr int FUZZ_MAX_LINES = 64;

// Runs whatever the main loop has ready (timer expiry, search end).
static void fuzz_run_pending() { platform_loop_run_pending(); }

// Ends any search, disarms its timer and runs what it left on the main context.
static void fuzz_settle() {
    uci_timer_cancel();
    uci_search_stop();
    fuzz_run_pending();
}

// Creates the engine state with the small table the fuzz runs use; every
// search is capped at a few nodes.
static void fuzz_engine_start() {
    uci_init_state();
    uci_shared->node_cap = 64;
    uci_option_set(UCI_OPTION_HASH, 1);
}

// Puts the engine back in the state every input starts from: the start
// position, the small table, and every other option at its default (the
// table and the threads are made again only when an input changed them).
static void fuzz_engine_reset() {
    fuzz_settle();
    position_set_start(uci_position);
    for (int id = 0; id < UCI_OPTION_COUNT; ++id) {
        const int32_t start = id == UCI_OPTION_HASH ? 1 : engine_options[id].default_value;
        if (engine_options[id].type == UCI_BUTTON) continue;
        if ((id == UCI_OPTION_HASH || id == UCI_OPTION_THREADS) && uci_option(UciOptionId(id)) == start) continue;
        uci_option_set(UciOptionId(id), start);
    }
}

// One input: up to FUZZ_MAX_LINES command lines, each carried out in turn.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        started = true;
        fuzz_init();
        uci_hash_limit = 2;
        uci_threads_limit = 3;
        fuzz_engine_start();
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t begin = 0;
    for (int n = 0; n < FUZZ_MAX_LINES && begin <= text.size(); ++n) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        bool keep = true;
        try {
            keep = uci_dispatch_line(line.c_str());
        } catch (const FuzzFatal&) {
            // The engine would stop here with its message; start over instead.
            fuzz_engine_reset();
            continue;
        }
        if (!keep) {
            // quit released everything; the engine would now exit.
            fuzz_engine_start();
            break;
        }
        fuzz_run_pending();
    }
    fuzz_engine_reset();
    return 0;
}
