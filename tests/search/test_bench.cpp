// The bench positions: node counts are reproducible and every reported
// principal variation is a legal sequence.
#include <sstream>

#include "../../tools/bench_positions.h"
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

TEST_F(BenchTest, NodeCountsRepeatAndPvsAreLegal) {
    uint64_t totals[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < BENCH_POSITION_COUNT; ++i) {
            set(BENCH_POSITIONS[i]);
            hash_resize(table, 4);
            search_test_output().clear();
            search(4);
            totals[run] += search_nodes.load();
            if (run) continue;
            for (const std::string& line : search_test_lines()) {
                size_t pv = line.find(" pv ");
                if (pv == std::string::npos) continue;
                EXPECT_EQ(first_illegal_move(position, line.substr(pv + 4)), "") << BENCH_POSITIONS[i] << "\n" << line;
            }
        }
    }
    EXPECT_GT(totals[0], 0u);
    EXPECT_EQ(totals[0], totals[1]);
}

}  // namespace
