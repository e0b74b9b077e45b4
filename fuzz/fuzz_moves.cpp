// Fuzz target: the move-list player of the position command, on the start
// position or on a FEN given in the first line of the input.
#include <cstddef>
#include <cstdint>

#include "fuzz_position_check.h"
#include "fuzz_support.h"
#include "move.h"

// One input: "startpos" or a FEN on the first line, move text after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_init();
    static Position* position = position_new();
    std::string text = fuzz_text(data, size);
    size_t end = text.find('\n');
    std::string first = text.substr(0, end);
    std::string moves = end == std::string::npos ? std::string() : text.substr(end + 1);
    if (first == "startpos" || first.empty()) {
        position_set_start(position);
    } else if (position_set_fen(position, first.c_str()) != nullptr) {
        return 0;
    }
    try {
        move_play_list(position, moves.c_str());
    } catch (const FuzzFatal&) {
        // A documented error stop: the moves played before it stay on the board.
    }
    fuzz_check_position(position);
    return 0;
}
