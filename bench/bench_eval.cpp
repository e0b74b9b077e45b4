// Cost of one static evaluation over a fixed set of varied positions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "eval.h"
#include "position.h"

namespace {

// Openings, middlegames with kings castled or exposed, pawn endings with
// passers, a rook ending and a small ending handled by the material rules.
constexpr const char* EVAL_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 11",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "6k1/5ppp/8/8/8/8/1r3PPP/3R2K1 b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/3P4/8/6P1/5PK1/8 w - - 0 1",
    "k7/8/8/8/8/8/8/KBN5 w - - 0 1",
};
constexpr int EVAL_POSITION_COUNT = sizeof EVAL_POSITIONS / sizeof EVAL_POSITIONS[0];

// Sets up the positions once (the tables are built on first use).
Position** bench_eval_positions() {
    static Position* positions[EVAL_POSITION_COUNT];
    if (!positions[0]) {
        board_tables_init();
        for (int i = 0; i < EVAL_POSITION_COUNT; ++i) {
            positions[i] = position_new();
            if (const char* error = position_set_fen(positions[i], EVAL_POSITIONS[i])) {
                fprintf(stderr, "%s: %s", EVAL_POSITIONS[i], error);
                std::abort();
            }
        }
    }
    return positions;
}

// One iteration evaluates every position of the set once; the rate is per call.
void BM_EvalEvaluate(benchmark::State& state) {
    Position** positions = bench_eval_positions();
    EvalCache* cache = eval_cache_new();
    for (auto _ : state)
        for (int i = 0; i < EVAL_POSITION_COUNT; ++i) benchmark::DoNotOptimize(eval_evaluate(cache, positions[i]));
    eval_cache_free(cache);
    state.SetItemsProcessed(state.iterations() * EVAL_POSITION_COUNT);
    state.counters["seconds_per_eval"] =
        benchmark::Counter(double(state.iterations() * EVAL_POSITION_COUNT),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_EvalEvaluate);

// The same positions through the breakdown the diagnostic tool prints.
void BM_EvalEvaluateTerms(benchmark::State& state) {
    Position** positions = bench_eval_positions();
    EvalTerms terms;
    EvalCache* cache = eval_cache_new();
    for (auto _ : state)
        for (int i = 0; i < EVAL_POSITION_COUNT; ++i) {
            benchmark::DoNotOptimize(eval_evaluate_terms(cache, positions[i], &terms));
            benchmark::ClobberMemory();
        }
    eval_cache_free(cache);
    state.SetItemsProcessed(state.iterations() * EVAL_POSITION_COUNT);
}
BENCHMARK(BM_EvalEvaluateTerms);

}  // namespace
