// Commands that arrive while a search runs: isready and debug leave it
// running, stop, go, position, setoption and ucinewgame end it first with its
// bestmove, quit and the end of input end it and the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "engine_process.h"
#include "search_lines.h"

namespace {

// Starts an endless search of the position and waits until its second
// iteration is under way; the lines read go to *lines.
void start_infinite(EngineProcess& engine, const std::string& position, std::vector<std::string>* lines) {
    engine.send("position " + position);
    engine.send("go infinite");
    ASSERT_TRUE(engine.read_until_prefix("info depth 2", lines)) << engine.transcript();
}

// The lines that are not search output.
std::vector<std::string> without_search_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> rest;
    for (const std::string& line : lines)
        if (!parse_search_line(line)) rest.push_back(line);
    return rest;
}

TEST(DuringSearch, IsreadyIsAnsweredWhileTheSearchGoesOn) {
    EngineProcess engine;
    std::vector<std::string> lines;
    start_infinite(engine, "startpos", &lines);
    ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
    // A burst of isready while info lines stream: every line must leave whole.
    const int burst = 200;
    std::string many;
    for (int k = 0; k < burst; ++k) many += "isready\n";
    engine.send_raw(many);
    for (int k = 0; k < burst; ++k) {
        std::vector<std::string> before;
        ASSERT_TRUE(engine.read_until([](const std::string& l) { return l == "readyok"; }, &before))
            << engine.transcript();
        before.pop_back();
        lines.insert(lines.end(), before.begin(), before.end());
    }
    EXPECT_EQ(count_bestmoves(lines), 0u) << engine.transcript();
    engine.send("stop");
    ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
    check_search_output(lines, "startpos", 1);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

TEST(DuringSearch, StopGivesExactlyOneBestmove) {
    EngineProcess engine;
    std::vector<std::string> lines;
    start_infinite(engine, "startpos moves d2d4", &lines);
    engine.send("stop");
    // stop waits for the search: its bestmove is out before the reply to isready.
    ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
    EXPECT_EQ(count_bestmoves(lines), 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(is_bestmove(lines.back()));
    check_search_output(lines, "startpos moves d2d4", 1);
    // A second stop, and a stop after a search that ended by itself, print nothing.
    std::vector<std::string> after;
    engine.send("stop");
    ASSERT_TRUE(engine.sync(&after)) << engine.transcript();
    EXPECT_TRUE(after.empty());
    engine.send("go depth 1");
    ASSERT_TRUE(engine.read_until(is_bestmove, &after)) << engine.transcript();
    after.clear();
    engine.send("stop");
    engine.send("stop");
    ASSERT_TRUE(engine.sync(&after)) << engine.transcript();
    EXPECT_TRUE(after.empty());
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

TEST(DuringSearch, CommandsStopTheSearchBeforeTakingEffect) {
    struct Case {
        const char* command;
        const char* then;      // a follow-up command that shows the effect
        const char* expected;  // the follow-up's last line (prefix), or empty
    };
    const Case cases[] = {
        {"position startpos moves e2e4", "debug", "History: e2e4 "},
        {"position fen 7k/8/8/8/8/8/r7/7K w - - 0 1", "go depth 3", "bestmove h1g1"},
        {"setoption name Hash value 1", "go depth 2", "bestmove "},
        {"setoption name MultiPV value 2", "go depth 1", "bestmove "},
        {"ucinewgame", "", ""},
        {"go depth 1", "", ""},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> lines;
        start_infinite(engine, "startpos", &lines);
        engine.send(c.command);
        if (std::string(c.command).rfind("go ", 0) == 0) {
            // The old search's bestmove, then the whole new search.
            ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
            std::vector<std::string> second;
            ASSERT_TRUE(engine.read_until(is_bestmove, &second)) << engine.transcript();
            SearchSummary s = check_search_output(second, "startpos", 1);
            EXPECT_EQ(s.depth_lines, 1);
        }
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        EXPECT_EQ(count_bestmoves(lines), 1u) << engine.transcript();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(is_bestmove(lines.back())) << lines.back();
        check_search_output(lines, "startpos", 1);
        if (*c.then) {
            std::vector<std::string> effect;
            engine.send(c.then);
            if (std::string(c.then).rfind("go ", 0) == 0)
                ASSERT_TRUE(engine.read_until(is_bestmove, &effect)) << engine.transcript();
            else ASSERT_TRUE(engine.sync(&effect)) << engine.transcript();
            ASSERT_FALSE(effect.empty());
            EXPECT_EQ(effect.back().rfind(c.expected, 0), 0u) << effect.back();
        }
        engine.send("setoption name MultiPV value 1");
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

TEST(DuringSearch, DebugShowsTheSearchedPositionWithoutStopping) {
    const std::string position = "startpos moves e2e4 c7c5 g1f3";
    EngineProcess engine;
    engine.send("position " + position);
    engine.send("debug");
    std::vector<std::string> before;
    ASSERT_TRUE(engine.sync(&before)) << engine.transcript();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), "History: e2e4 c7c5 g1f3 ");

    std::vector<std::string> lines;
    start_infinite(engine, position, &lines);
    engine.send("debug");
    std::vector<std::string> during;
    ASSERT_TRUE(engine.sync(&during)) << engine.transcript();
    // The dump leaves in one piece, with no info line inside it.
    std::vector<std::string> dump = without_search_lines(during);
    EXPECT_EQ(dump, before);
    auto first = std::find(during.begin(), during.end(), before.front());
    ASSERT_GE(during.end() - first, std::ptrdiff_t(before.size())) << engine.transcript();
    // Search lines may follow the dump, but none may come between its lines.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), first));
    // Still searching.
    std::vector<std::string> more = engine.read_for(200ms);
    during.insert(during.end(), more.begin(), more.end());
    EXPECT_EQ(count_bestmoves(during), 0u);
    engine.send("stop");
    ASSERT_TRUE(engine.sync(&during)) << engine.transcript();
    EXPECT_EQ(count_bestmoves(during), 1u);
    lines.insert(lines.end(), during.begin(), during.end());
    std::vector<std::string> search;
    for (const std::string& line : lines)
        if (parse_search_line(line)) search.push_back(line);
    check_search_output(search, position, 1);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

TEST(DuringSearch, QuitAndEndOfInputEndTheSearchAndTheProcess) {
    for (bool by_quit : {true, false}) {
        SCOPED_TRACE(by_quit ? "quit" : "end of input");
        EngineProcess engine;
        std::vector<std::string> lines;
        start_infinite(engine, "startpos", &lines);
        if (by_quit) engine.send("quit");
        engine.close_input();
        EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
        std::vector<std::string> rest = engine.take_pending_lines();
        lines.insert(lines.end(), rest.begin(), rest.end());
        EXPECT_EQ(count_bestmoves(lines), 1u) << engine.transcript();
        check_search_output(lines, "startpos", 1);
        EXPECT_EQ(engine.error_output(), "");
    }
}

}  // namespace
