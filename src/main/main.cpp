// Vantroc: a UCI chess engine. It talks UCI on standard input and output; the
// one argument it knows, bench, runs the deterministic bench instead (the
// node count and speed that distributed testing frameworks read).
#include <cstring>

#include "bench.h"
#include "bench_positions.h"
#include "bitboard.h"
#include "uci.h"

int main(int argc, char** argv) {
    if (argc > 1 && !strcmp(argv[1], "bench")) {
        board_tables_init();
        return search_bench(BENCH_DEFAULT_DEPTH, BENCH_DEFAULT_HASH_MIB);
    }
    uci_start();
    return 0;
}
