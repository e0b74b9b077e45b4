// Options through the binary: Clear Hash and the check and button kinds.
#include <gtest/gtest.h>

#include "engine_process.h"
#include "search_lines.h"

namespace {

TEST(Options, ClearHashMakesTheNextSearchTheFirstOneAgain) {
    EngineProcess engine;
    std::vector<std::string> first = run_go(engine, "startpos", "go depth 8");
    // The table's moves from the first search change the second one.
    std::vector<std::string> second = run_go(engine, "startpos", "go depth 8");
    EXPECT_NE(last_time_nodes(second), last_time_nodes(first));
    engine.send("setoption name Clear Hash");
    std::vector<std::string> third = run_go(engine, "startpos", "go depth 8");
    EXPECT_EQ(last_time_nodes(third), last_time_nodes(first));
    EXPECT_EQ(third.back(), first.back());
    // During a search it stops the search first (one bestmove), then clears;
    // a value after the name is ignored.
    engine.send("go infinite");
    engine.read_for(std::chrono::milliseconds(50));
    engine.send("setoption name clear hash value 7");
    std::vector<std::string> stopped;
    EXPECT_TRUE(engine.read_until(is_bestmove, &stopped)) << engine.transcript();
    std::vector<std::string> fourth = run_go(engine, "startpos", "go depth 8");
    EXPECT_EQ(last_time_nodes(fourth), last_time_nodes(first));
    quit_cleanly(engine);
}

}  // namespace
