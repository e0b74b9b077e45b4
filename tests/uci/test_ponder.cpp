// Pondering through the binary: the expected reply on the bestmove line, go
// ponder holding its bestmove until ponderhit or stop however the deepening
// ends, ponderhit turning it into the search its go line asked for (timed
// from ponderhit), and ponderhit outside a ponder search doing nothing; and
// in-process, without a main loop, the search ending on the deadline
// ponderhit arms by itself. The thread sanitizer build runs these too.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "engine_process.h"
#include "output.h"
#include "search_lines.h"
#include "uci.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string MIDDLEGAME = "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7";
// Ra8 mates at once.
const std::string MATE_IN_ONE = "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// Only h1g1 is legal.
const std::string ONE_MOVE = "fen 7k/8/8/8/8/8/r7/7K w - - 0 1";
// Only the knight's block g3f1 is legal, and the search after it is far
// from done in seconds (in the rook ending above the deepening ends at once).
const std::string ONE_MOVE_MIDDLEGAME = "fen r1b2rk1/ppp2ppp/2n5/8/2N5/6N1/PPP2PPP/R1Bq2K1 w - - 0 1";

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
    // Names and values in any case.
    engine.send("setoption name ponder value True");
    // The reply is legal after the move (the checker replays both) and is
    // the second move of the last line.
    SearchSummary s = check_search_output(run_go(engine, MIDDLEGAME, "go depth 6"), MIDDLEGAME, 1);
    EXPECT_NE(s.ponder, "");
    // After the mate there is no reply to expect.
    SearchSummary mate = check_search_output(run_go(engine, MATE_IN_ONE, "go depth 3"), MATE_IN_ONE, 1);
    EXPECT_EQ(mate.bestmove, "a1a8");
    EXPECT_EQ(mate.ponder, "");
    engine.send("setoption name PONDER value FALSE");
    EXPECT_EQ(check_search_output(run_go(engine, MIDDLEGAME, "go depth 6"), MIDDLEGAME, 1).ponder, "");
    // A value that is neither true nor false leaves it as it was.
    engine.send("setoption name Ponder value yes");
    std::vector<std::string> reply;
    ASSERT_TRUE(engine.sync(&reply));
    EXPECT_EQ(reply, std::vector<std::string>{
                         "info string Ponder: value 'yes' is not true or false, the option is unchanged"});
    quit_cleanly(engine);
}

TEST(Ponder, EveryBestmoveAfterWhichTheGameGoesOnNamesAReply) {
    // Searches whose own line may stop after the first move (one iteration,
    // a few hundred nodes, a short time, a table that ends the second search
    // of a mate at depth 1) still name a legal reply; only a move that ends
    // the game names none.
    const std::string MATE_IN_THREE = "fen 8/7k/5K2/8/8/8/8/6R1 w - - 0 1";
    const std::string SACRIFICE = "fen 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1";
    const struct {
        std::string position;
        const char* go;
    } cases[] = {
        {MIDDLEGAME, "go depth 1"},     {MIDDLEGAME, "go nodes 500"},
        {MIDDLEGAME, "go movetime 50"}, {MIDDLEGAME, "go wtime 300 btime 300"},
        {SACRIFICE, "go depth 1"},      {SACRIFICE, "go depth 3"},
        {SACRIFICE, "go depth 3"},      {MATE_IN_THREE, "go depth 9"},
        {MATE_IN_THREE, "go depth 9"},  {ONE_MOVE, "go wtime 1000 btime 1000"},
        {MATE_IN_ONE, "go depth 1"},
    };
    EngineProcess engine;
    engine.send("setoption name Ponder value true");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position + " " + c.go);
        SearchSummary s = check_search_output(run_go(engine, c.position, c.go), c.position, 1);
        const bool goes_on = legal_move_count(c.position + " moves " + s.bestmove) > 0;
        EXPECT_EQ(s.ponder.empty(), !goes_on) << s.bestmove << " ponder " << s.ponder;
    }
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

TEST(Ponder, PonderhitStartsTheSearchItsGoLineAskedFor) {
    // Timed from ponderhit: a budget is thought for (at least 70% of it, at
    // most 5 s past it), a single legal move answered within a quarter of
    // its budget. An earlier search leaves nothing behind (no hold, no
    // deadline), and a searchmoves list keeps it a ponder search.
    struct Case {
        const char* name;
        std::string before;  // a search run first: its go line ("" none; go infinite is stopped)
        std::string position;
        std::string go;
        int64_t budget;                 // milliseconds from ponderhit; 0: none, the search ends on its depth
        bool at_once;                   // answered within a quarter of the budget
        int depth_lines;                // iterations announced; -1: not checked
        std::set<std::string> allowed;  // the bestmove among these; empty: any
    };
    const std::vector<Case> cases = {
        {"a clock", "", MIDDLEGAME, "go ponder wtime 40000 btime 40000", 600, false, -1, {}},
        // 600000 / 40 is 15000, so 18 s.
        {"one legal move", "", ONE_MOVE_MIDDLEGAME, "go ponder wtime 600000 btime 600000", 18000, true, -1, {"g3f1"}},
        {"a depth after go infinite", "go infinite", MIDDLEGAME, "go ponder depth 5", 0, false, 5, {}},
        {"a movetime after go movetime", "go movetime 200", MIDDLEGAME, "go ponder movetime 600", 600, false, -1, {}},
        {"searchmoves",
         "",
         "startpos",
         "go searchmoves e2e4 d2d4 ponder wtime 40000 btime 40000",
         600,
         false,
         -1,
         {"e2e4", "d2d4"}},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.empty()) {
            engine.send("position " + c.position);
            engine.send(c.before);
            std::vector<std::string> before = engine.read_for(100ms);
            if (c.before == "go infinite") engine.send("stop");
            if (count_bestmoves(before) == 0) {
                ASSERT_TRUE(engine.read_until(is_bestmove, &before)) << engine.transcript();
            }
        }
        std::vector<std::string> lines = go_and_wait(engine, c.position, c.go);
        Clock::time_point start = Clock::now();
        engine.send("ponderhit");
        ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
        double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (c.at_once) {
            EXPECT_LT(waited, double(c.budget) / 4);
        } else if (c.budget > 0) {
            EXPECT_GE(waited, double(c.budget) * 0.7);
            EXPECT_LT(waited, double(c.budget) + 5000);
        }
        SearchSummary s = check_search_output(lines, c.position, 1);
        if (c.depth_lines >= 0) {
            EXPECT_EQ(s.depth_lines, c.depth_lines);
        }
        if (!c.allowed.empty()) {
            EXPECT_EQ(c.allowed.count(s.bestmove), 1u) << s.bestmove;
        }
    }
    quit_cleanly(engine);
}

TEST(Ponder, PonderhitKeepsAnInfiniteSearchAndIsIgnoredOutsideAPonderSearch) {
    EngineProcess engine;
    // go ponder infinite stays infinite after ponderhit, even once a mate
    // has ended its deepening: only stop ends it.
    for (const std::string& position : {MIDDLEGAME, MATE_IN_ONE}) {
        SCOPED_TRACE(position);
        std::vector<std::string> lines = go_and_wait(engine, position, "go ponder infinite");
        engine.send("ponderhit");
        std::vector<std::string> idle = engine.read_for(300ms);
        EXPECT_EQ(count_bestmoves(idle), 0u) << engine.transcript();
        engine.send("stop");
        ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
    }
    // A second ponderhit, after the search has been answered, and one during
    // go infinite, change nothing: no output, no bestmove.
    engine.send("ponderhit");
    engine.send("position " + MIDDLEGAME);
    engine.send("go infinite");
    engine.send("ponderhit");
    std::vector<std::string> idle = engine.read_for(300ms);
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

// What the engine writes while an in-process test runs, and whether a
// bestmove line has come (the search thread writes, the test waits).
struct CapturedOutput {
    std::mutex lock;
    std::condition_variable changed;
    std::string text;
};
CapturedOutput captured_output;

void capture_output(const char* data, size_t length) {
    {
        std::lock_guard<std::mutex> guard(captured_output.lock);
        captured_output.text.append(data, length);
    }
    captured_output.changed.notify_all();
}

// Waits until the captured output holds a bestmove line; false after the timeout.
bool wait_for_bestmove(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(captured_output.lock);
    return captured_output.changed.wait_for(guard, timeout,
                                            [] { return captured_output.text.find("bestmove ") != std::string::npos; });
}

TEST(Ponder, TheSearchItselfKeepsTheDeadlinePonderhitArms) {
    // In-process, with no main loop running: the timer ponderhit arms never
    // fires, so the search must see the new deadline itself and end on it.
    // A level pauses after ponderhit too, within that deadline: the first
    // pause level 800 draws is 581 ms, far past a 1 ms budget.
    uci_init_state();
    uci_option_set(UCI_OPTION_HASH, 1);
    output_sink = capture_output;
    struct Case {
        const char* go;
        bool level;
    } cases[] = {{"ponder movetime 100", false}, {"ponder movetime 1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        uci_option_set(UCI_OPTION_LIMIT_STRENGTH, c.level);
        uci_option_set(UCI_OPTION_ELO, 800);
        captured_output.text.clear();
        uci_cmd_position(MIDDLEGAME.c_str());
        uci_cmd_go(c.go);
        EXPECT_FALSE(wait_for_bestmove(200ms));
        Clock::time_point start = Clock::now();
        uci_cmd_ponderhit();
        EXPECT_TRUE(wait_for_bestmove(10s));
        double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (c.level) {
            EXPECT_LT(waited, 581.0 / 2);
        }
        uci_timer_cancel();
        uci_search_stop();
    }
    output_sink = output_to_stdout;
    uci_release_state();
}

}  // namespace
