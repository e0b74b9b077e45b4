// Pondering through the binary: the expected reply on the bestmove line, go
// ponder holding its bestmove until ponderhit or stop however the deepening
// ends, ponderhit turning it into the search its go line asked for, and
// ponderhit outside a ponder search doing nothing. The thread sanitizer
// build runs these too.
#include <gtest/gtest.h>

#include "engine_process.h"
#include "search_lines.h"

namespace {

using namespace std::chrono_literals;

const std::string MIDDLEGAME = "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7";
// Ra8 mates at once.
const std::string MATE_IN_ONE = "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// Only h1g1 is legal.
const std::string ONE_MOVE = "fen 7k/8/8/8/8/8/r7/7K w - - 0 1";

// Sends the go line and reads for a while: no bestmove may come.
std::vector<std::string> go_and_wait(EngineProcess& engine, const std::string& position, const std::string& go) {
    engine.send("position " + position);
    engine.send(go);
    std::vector<std::string> lines = engine.read_for(400ms);
    EXPECT_EQ(count_bestmoves(lines), 0u) << go << engine.transcript();
    return lines;
}

TEST(Ponder, BestmoveNamesTheExpectedReplyOnlyWithTheOption) {
    EngineProcess engine;
    SearchSummary plain = check_search_output(run_go(engine, MIDDLEGAME, "go depth 6"), MIDDLEGAME, 1);
    EXPECT_EQ(plain.ponder, "");
    engine.send("setoption name Ponder value true");
    // The reply is legal after the move (the checker replays both) and is
    // the second move of the last line.
    SearchSummary s = check_search_output(run_go(engine, MIDDLEGAME, "go depth 6"), MIDDLEGAME, 1);
    EXPECT_NE(s.ponder, "");
    // After the mate there is no reply to expect.
    SearchSummary mate = check_search_output(run_go(engine, MATE_IN_ONE, "go depth 3"), MATE_IN_ONE, 1);
    EXPECT_EQ(mate.bestmove, "a1a8");
    EXPECT_EQ(mate.ponder, "");
    engine.send("setoption name Ponder value false");
    EXPECT_EQ(check_search_output(run_go(engine, MIDDLEGAME, "go depth 6"), MIDDLEGAME, 1).ponder, "");
    // A value that is neither true nor false leaves it as it was.
    engine.send("setoption name Ponder value yes");
    std::vector<std::string> reply;
    ASSERT_TRUE(engine.sync(&reply));
    EXPECT_EQ(reply, std::vector<std::string>{
                         "info string Ponder: value 'yes' is not true or false, the option is unchanged"});
    quit_cleanly(engine);
}

TEST(Ponder, GoPonderHoldsItsBestmoveUntilPonderhitOrStop) {
    struct Case {
        const char* name;
        std::string position;
        std::string go;
        std::string end;  // "ponderhit" or "stop"
    };
    const Case cases[] = {
        // However the deepening ends: a mate, a depth limit, a single legal move.
        {"a mate, then ponderhit", MATE_IN_ONE, "go ponder wtime 60000 btime 60000", "ponderhit"},
        {"a depth limit, then ponderhit", MIDDLEGAME, "go ponder depth 2", "ponderhit"},
        {"one legal move, then ponderhit", ONE_MOVE, "go wtime 60000 btime 60000 ponder", "ponderhit"},
        // Time spent already: the answer comes at once.
        {"movetime 0, then ponderhit", MIDDLEGAME, "go ponder movetime 0", "ponderhit"},
        {"no clock values, then ponderhit", MIDDLEGAME, "go ponder", "ponderhit"},
        // A short budget from ponderhit on: 60 ms.
        {"a short clock, then ponderhit", MIDDLEGAME, "go ponder wtime 120 btime 120 movestogo 1", "ponderhit"},
        // A miss: the GUI stops the search and discards its bestmove.
        {"a clock, then stop", MIDDLEGAME, "go ponder wtime 60000 btime 60000", "stop"},
        {"a mate, then stop", MATE_IN_ONE, "go ponder wtime 1000 btime 1000", "stop"},
    };
    EngineProcess engine;
    engine.send("setoption name Ponder value true");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = go_and_wait(engine, c.position, c.go);
        engine.send(c.end);
        ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        EXPECT_EQ(count_bestmoves(lines), 1u) << engine.transcript();
        check_search_output(lines, c.position, 1);
    }
    // After a miss the GUI's next go is an ordinary search.
    check_search_output(run_go(engine, MIDDLEGAME, "go wtime 2000 btime 2000"), MIDDLEGAME, 1);
    quit_cleanly(engine);
}

TEST(Ponder, PonderhitKeepsAnInfiniteSearchAndIsIgnoredOutsideAPonderSearch) {
    EngineProcess engine;
    // go ponder infinite stays infinite after ponderhit: only stop ends it.
    std::vector<std::string> lines = go_and_wait(engine, MIDDLEGAME, "go ponder infinite");
    engine.send("ponderhit");
    std::vector<std::string> idle = engine.read_for(300ms);
    EXPECT_EQ(count_bestmoves(idle), 0u) << engine.transcript();
    engine.send("stop");
    ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
    // A second ponderhit, after the search has been answered, and one during
    // go infinite, change nothing: no output, no bestmove.
    engine.send("ponderhit");
    engine.send("position " + MIDDLEGAME);
    engine.send("go infinite");
    engine.send("ponderhit");
    idle = engine.read_for(300ms);
    EXPECT_EQ(count_bestmoves(idle), 0u) << engine.transcript();
    engine.send("stop");
    std::vector<std::string> answered;
    ASSERT_TRUE(engine.read_until(is_bestmove, &answered)) << engine.transcript();
    ASSERT_TRUE(engine.sync(&answered)) << engine.transcript();
    EXPECT_EQ(count_bestmoves(answered), 1u) << engine.transcript();
    // quit during a ponder search ends the process cleanly.
    engine.send("go ponder wtime 60000 btime 60000");
    engine.read_for(50ms);
    quit_cleanly(engine);
}

}  // namespace
