// bench [DEPTH [HASH_MIB]]: the deterministic bench, at the default depth and
// table size unless given.
#include <cstdio>
#include <cstdlib>

#include "bench.h"
#include "bench_positions.h"
#include "tool.h"

int tool_bench(int argc, char** argv) {
    int depth = argc > 0 ? atoi(argv[0]) : BENCH_DEFAULT_DEPTH;
    if (depth < 1 || depth > 40) {
        fprintf(stderr, "bench: depth must be 1..40\n");
        return 1;
    }
    int hash_mib = argc > 1 ? atoi(argv[1]) : BENCH_DEFAULT_HASH_MIB;
    if (hash_mib < 1 || hash_mib > 4096) {
        fprintf(stderr, "bench: table size must be 1..4096 MiB\n");
        return 1;
    }
    return search_bench(depth, hash_mib);
}
