// Cost of move generation, make/unmake and the pseudo-legality test over a
// few fixed positions, and of a small perft that makes every leaf move.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "move.h"

namespace {

// The start position, a crowded middlegame, an endgame with en passant and
// promotions on both sides.
constexpr const char* MOVE_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
};
constexpr int MOVE_POSITION_COUNT = sizeof MOVE_POSITIONS / sizeof MOVE_POSITIONS[0];

// Sets the positions up once (the tables are built on first use).
Position* bench_moves_position(int index) {
    static Position* positions[MOVE_POSITION_COUNT];
    if (!positions[0]) {
        board_tables_init();
        for (int i = 0; i < MOVE_POSITION_COUNT; ++i) {
            positions[i] = position_new();
            if (const char* error = position_set_fen(positions[i], MOVE_POSITIONS[i])) {
                fprintf(stderr, "%s: %s", MOVE_POSITIONS[i], error);
                std::abort();
            }
        }
    }
    return positions[index];
}

// Both generators into one list each, as a search node calls them.
void BM_Generate(benchmark::State& state) {
    Position* position = bench_moves_position(int(state.range(0)));
    MoveList list;
    int64_t moves = 0;
    for (auto _ : state) {
        movegen_captures(position, &list);
        moves += list.count;
        benchmark::DoNotOptimize(list.moves[0]);
        movegen_quiet(position, &list, nullptr);
        moves += list.count;
        benchmark::DoNotOptimize(list.moves[0]);
    }
    state.SetItemsProcessed(moves);
}
BENCHMARK(BM_Generate)->DenseRange(0, MOVE_POSITION_COUNT - 1);

// make and unmake of every pseudo-legal move of the position.
void BM_MakeUnmake(benchmark::State& state) {
    Position* position = bench_moves_position(int(state.range(0)));
    MoveList list;
    movegen_all(position, &list);
    int64_t moves = 0;
    for (auto _ : state) {
        for (int k = 0; k < list.count; ++k)
            if (move_make(position, list.moves[k])) move_unmake(position);
        moves += list.count;
    }
    state.SetItemsProcessed(moves);
}
BENCHMARK(BM_MakeUnmake)->DenseRange(0, MOVE_POSITION_COUNT - 1);

// The null move and its take-back.
void BM_NullMove(benchmark::State& state) {
    Position* position = bench_moves_position(0);
    for (auto _ : state) {
        move_make_null(position);
        move_unmake_null(position);
        benchmark::DoNotOptimize(position->key);
    }
}
BENCHMARK(BM_NullMove);

// move_is_pseudo_legal over a spread of codes, most of them not moves.
void BM_IsPseudoLegal(benchmark::State& state) {
    Position* position = bench_moves_position(int(state.range(0)));
    uint32_t code = 0;
    for (auto _ : state) {
        for (int k = 0; k < 256; ++k) {
            code = code * 1103515245u + 12345u;
            benchmark::DoNotOptimize(move_is_pseudo_legal(position, Move(code >> 16)));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
}
BENCHMARK(BM_IsPseudoLegal)->DenseRange(0, MOVE_POSITION_COUNT - 1);

// Leaf count below the position, every move made.
uint64_t bench_perft(Position* position, int depth) {
    MoveList list;
    movegen_captures(position, &list);
    uint64_t nodes = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < list.count; ++k) {
            if (!move_make(position, list.moves[k])) continue;
            nodes += depth == 1 ? 1 : bench_perft(position, depth - 1);
            move_unmake(position);
        }
        if (pass == 0) movegen_quiet(position, &list, nullptr);
    }
    return nodes;
}

// Perft to depth 4 (start position) and 3 (the others).
void BM_Perft(benchmark::State& state) {
    Position* position = bench_moves_position(int(state.range(0)));
    const int depth = state.range(0) == 0 ? 4 : 3;
    uint64_t nodes = 0;
    for (auto _ : state) nodes += bench_perft(position, depth);
    state.SetItemsProcessed(int64_t(nodes));
}
BENCHMARK(BM_Perft)->DenseRange(0, MOVE_POSITION_COUNT - 1)->Unit(benchmark::kMillisecond);

}  // namespace
