// Vantroc: a UCI chess engine. It talks UCI on standard input and output; the
// arguments it knows run one job instead and end the process: bench runs the
// deterministic bench (the node count and speed that distributed testing
// frameworks read), and "genfens N seed S book None|FILE" prints opening
// positions for them (they add a last argument, quit, which ends it anyway).
#include <cstdio>
#include <cstring>

#include "bench.h"
#include "bench_positions.h"
#include "bitboard.h"
#include "genfens.h"
#include "uci.h"

int main(int argc, char** argv) {
    if (argc > 1 && !strcmp(argv[1], "bench")) {
        board_tables_init();
        return search_bench(BENCH_DEFAULT_DEPTH, BENCH_DEFAULT_HASH_MIB);
    }
    if (argc > 1 && !strncmp(argv[1], "genfens", 7)) {
        GenfensRequest request;
        if (const char* error = search_genfens_parse(argv[1], &request)) {
            fputs(error, stderr);
            return 1;
        }
        board_tables_init();
        return search_genfens(&request);
    }
    uci_start();
    return 0;
}
