// Shared pieces of the fuzz targets.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "fatal.h"
#include "output.h"
#include "position.h"

#include "bitboard.h"

// Throws the message so the target can carry on with the next input.
static void fuzz_fatal_handler(const char* message) { throw FuzzFatal{message}; }

// Drops the engine's output.
static void fuzz_null_sink(const char*, size_t) {}

void fuzz_init() {
    static bool done = false;
    if (done) return;
    done = true;
    board_tables_init();
    fatal_handler = fuzz_fatal_handler;
    output_sink = fuzz_null_sink;
}

std::string fuzz_text(const unsigned char* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

void fuzz_fault(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz fault: %s: %s\n", what, detail.c_str());
    abort();
}
