// Fuzz target: the FEN reader, then the checks every accepted position passes.
#include <cstddef>
#include <cstdint>

#include "fuzz_position_check.h"
#include "fuzz_support.h"

// One input: FEN text; an error message is a fine answer, a crash is not.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_init();
    static Position* position = position_new();
    std::string text = fuzz_text(data, size);
    if (position_set_fen(position, text.c_str()) == nullptr) fuzz_check_position(position);
    return 0;
}
