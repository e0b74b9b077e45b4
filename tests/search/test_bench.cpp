// The bench positions: the pinned node total, node counts that repeat, and
// principal variations that are legal sequences.
#include <sstream>

#include "bench_positions.h"
#include "search_fixture.h"

namespace {

// Plays the moves of a pv text on a copy of the position; returns the first
// move that is not legal there, or an empty string.
std::string first_illegal_move(const Position* start, const std::string& moves) {
    Position p;
    position_copy(&p, start);
    std::istringstream words(moves);
    std::string token;
    while (words >> token) {
        MoveList list;
        movegen_all(&p, &list);
        bool made = false;
        for (int i = 0; i < list.count && !made; ++i) {
            char text[6];
            move_to_text(list.moves[i], text);
            if (token == text) made = move_make(&p, list.moves[i]) == 1;
        }
        if (!made) return token;
    }
    return "";
}

using BenchTest = SearchFixture;

// The bench at the pinned depth, as vantroc-tool runs it: its node total is
// the pinned one, a second run gives every position the same count, and every
// reported principal variation is legal.
TEST_F(BenchTest, PinnedNodeTotalRepeatsAndPvsAreLegal) {
    uint64_t nodes[2][BENCH_POSITION_COUNT];
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < BENCH_POSITION_COUNT; ++i) {
            set(BENCH_POSITIONS[i]);
            hash_resize(table, BENCH_DEFAULT_HASH_MIB);
            search_test_output().clear();
            search(BENCH_PIN_DEPTH);
            nodes[run][i] = search_nodes_total(shared);
            if (run) {
                EXPECT_EQ(nodes[1][i], nodes[0][i]) << BENCH_POSITIONS[i];
                continue;
            }
            for (const std::string& line : search_test_lines()) {
                size_t pv = line.find(" pv ");
                if (pv == std::string::npos) continue;
                EXPECT_EQ(first_illegal_move(position, line.substr(pv + 4)), "") << BENCH_POSITIONS[i] << "\n" << line;
            }
        }
    }
    uint64_t total = 0;
    for (uint64_t n : nodes[0]) total += n;
    EXPECT_EQ(total, BENCH_PIN_NODES) << "the search has changed: give BENCH_PIN_NODES the total of `vantroc-tool "
                                         "bench 5` and the commit a new \"Bench: N\" line";
}

}  // namespace
