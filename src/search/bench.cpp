// The deterministic bench. Its node total at the default depth and table size
// is the engine's search signature. The nps counts the searches' own time only
// (the table is written afresh before each position, which for a large table
// takes longer than the search).
#include "bench.h"

#include <cstdio>

#include "bench_positions.h"
#include "output.h"
#include "search.h"

// Output sink that drops the info and bestmove lines of the bench searches.
static void bench_silent(const char*, size_t) {}

int search_bench(int depth, int hash_mib) {
    Position* position = position_new();
    HashTable* table = hash_new(hash_mib);
    SearchShared* shared = search_shared_new(table);
    Search* search = new Search();
    SearchThread* main = search_thread(shared, 0);
    output_sink = bench_silent;
    uint64_t total = 0;
    double seconds = 0;
    int status = 0;
    for (int i = 0; i < BENCH_POSITION_COUNT; ++i) {
        if (const char* error = position_set_fen(position, BENCH_POSITIONS[i])) {
            fprintf(stderr, "bench: position %d: %s", i + 1, error);
            status = 1;
            break;
        }
        // A fresh table for every position.
        hash_resize(table, hash_mib);
        search_limits_reset(search, shared);
        search_limits_set_depth(search, uint32_t(depth));
        shared->stop.store(0);
        search_run(main, search, position);
        const RootMoveList& root = main->root;
        seconds += search_seconds(main);
        uint64_t nodes = search_nodes_total(shared);
        total += nodes;
        char best[6] = "0000";
        if (root.count) move_to_text(root.moves[0].move, best);
        printf("position %2d: %10llu nodes  bestmove %s\n", i + 1, (unsigned long long)nodes, best);
    }
    if (status == 0)
        printf("%llu nodes %llu nps\n", (unsigned long long)total,
               (unsigned long long)(seconds > 0 ? double(total) / seconds : 0));
    fflush(stdout);
    output_sink = output_to_stdout;
    delete search;
    search_shared_free(shared);
    hash_free(table);
    position_free(position);
    return status;
}
