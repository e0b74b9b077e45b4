// vantroc-tool: perft, perft-suite, eval and bench on the engine's own code.
#include <cstdio>
#include <cstring>

#include "bitboard.h"
#include "tool.h"

// Prints the usage text on stderr.
static int tool_usage() {
    fprintf(stderr,
            "usage: vantroc-tool perft DEPTH [FEN]\n"
            "       vantroc-tool perft-suite FILE [MAXDEPTH]\n"
            "       vantroc-tool eval FEN\n"
            "       vantroc-tool bench [DEPTH [HASH_MIB]]\n");
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return tool_usage();
    board_tables_init();
    const char* command = argv[1];
    if (!strcmp(command, "perft")) return tool_perft(argc - 2, argv + 2);
    if (!strcmp(command, "perft-suite")) return tool_perft_suite(argc - 2, argv + 2);
    if (!strcmp(command, "eval")) return tool_eval(argc - 2, argv + 2);
    if (!strcmp(command, "bench")) return tool_bench(argc - 2, argv + 2);
    return tool_usage();
}
