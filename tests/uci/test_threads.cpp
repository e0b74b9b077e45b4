// Searches with several threads, through the binary: one legal bestmove after
// every thread has ended, node counts summed over the threads, go nodes on
// the total, every command that stops a search stopping them all, and
// Threads 1 searching exactly as a fresh single-threaded engine. The thread
// sanitizer build runs these too.
#include <gtest/gtest.h>

#include <regex>

#include "engine_process.h"
#include "search_lines.h"

namespace {

const std::string MIDDLEGAME = "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7";
// Few pieces: depth 10 takes a moment even in the sanitizer builds.
const std::string ENDGAME = "fen 8/5pk1/6p1/3r4/2P5/1P3RP1/5PK1/8 w - - 0 1";

TEST(Threads, DeepSearchGivesOneLegalBestmoveAndCountsEveryThread) {
    EngineProcess single;
    std::vector<std::string> alone = run_go(single, ENDGAME, "go depth 12");
    check_search_output(alone, ENDGAME, 1);
    quit_cleanly(single);
    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        EngineProcess engine;
        engine.send("setoption name Threads value " + std::to_string(threads));
        std::vector<std::string> lines = run_go(engine, ENDGAME, "go depth 10");
        SearchSummary s = check_search_output(lines, ENDGAME, 1);
        EXPECT_EQ(s.depth_lines, 10);
        // The same search with more threads, from an empty table, counts the
        // helpers' nodes too, so its count differs from the lone thread's.
        // On a loaded machine the helpers may get no core before a search
        // ends, so the search is long enough for them to get one, and is
        // tried up to three times: a count that leaves them out never differs.
        bool differs = false;
        for (int attempt = 0; attempt < 3 && !differs; ++attempt) {
            engine.send("setoption name Hash value 64");
            lines = run_go(engine, ENDGAME, "go depth 12");
            check_search_output(lines, ENDGAME, 1);
            differs = last_time_nodes(lines) != last_time_nodes(alone);
        }
        EXPECT_TRUE(differs) << last_time_nodes(alone);
        // MultiPV works with threads: the main thread reports the lines.
        engine.send("setoption name MultiPV value 3");
        lines = run_go(engine, MIDDLEGAME, "go depth 5");
        check_search_output(lines, MIDDLEGAME, 3);
        quit_cleanly(engine);
    }
}

// The nps field of an info line, or -1 when it has none.
int64_t nps_of(const std::string& text) {
    static const std::regex nps(" nps ([0-9]+)");
    std::smatch match;
    return std::regex_search(text, match, nps) ? std::stoll(match[1]) : -1;
}

TEST(Threads, EverySearchCountsFromZeroAndNpsCountsEveryThread) {
    for (int threads : {2, 3}) {
        SCOPED_TRACE(threads);
        EngineProcess engine;
        engine.send("setoption name Threads value " + std::to_string(threads));
        engine.send("setoption name Hash value 1");
        // A search that fills most of the small table with every thread, run
        // until a line past 100 ms shows most of it in use (however fast or
        // slow the machine).
        engine.send("position " + MIDDLEGAME);
        engine.send("go infinite");
        std::vector<std::string> first;
        ASSERT_TRUE(engine.read_until(
            [](const std::string& text) {
                std::optional<SearchLine> line = parse_search_line(text);
                return line && (line->kind == SearchLineKind::PV || line->kind == SearchLineKind::TIME) &&
                       line->time >= 100 && line->hashfull > 300;
            },
            &first, 60s))
            << engine.transcript();
        engine.send("stop");
        ASSERT_TRUE(engine.read_until(is_bestmove, &first)) << engine.transcript();
        std::vector<std::string> second = run_go(engine, "startpos", "go depth 3");
        int shown = 0;
        for (const std::vector<std::string>* lines : {&first, &second}) {
            std::vector<SearchLine> parsed;
            for (const std::string& text : *lines) {
                std::optional<SearchLine> line = parse_search_line(text);
                ASSERT_TRUE(line) << text;
                if (line->kind != SearchLineKind::PV && line->kind != SearchLineKind::TIME) continue;
                parsed.push_back(*line);
                // nps is the nodes of all threads over the time shown (the
                // two are read one after the other, hence the margin).
                if (line->time < 100) continue;
                double expected = double(line->nodes) * 1000.0 / double(line->time);
                EXPECT_NEAR(double(nps_of(text)), expected, expected * 0.1) << text;
                ++shown;
            }
            ASSERT_FALSE(parsed.empty());
            // The first line of every search shows only that search's few
            // nodes, in a table that counts as empty.
            EXPECT_LT(parsed.front().nodes, 1000u) << threads;
            EXPECT_EQ(parsed.front().hashfull, 0);
        }
        EXPECT_GT(shown, 0);
        quit_cleanly(engine);
    }
}

TEST(Threads, NodeLimitCountsEveryThread) {
    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        EngineProcess engine;
        engine.send("setoption name Threads value " + std::to_string(threads));
        std::vector<std::string> lines = run_go(engine, "startpos", "go nodes 100000");
        SearchSummary s = check_search_output(lines, "startpos", 1);
        // Every thread sums the others' counts every 256 of its own nodes.
        EXPECT_LE(s.max_nodes, 100000u + 1024u * uint64_t(threads));
        // A second go counts from zero again.
        lines = run_go(engine, "startpos", "go nodes 100000");
        s = check_search_output(lines, "startpos", 1);
        EXPECT_LE(s.max_nodes, 100000u + 1024u * uint64_t(threads));
        // A budget the helpers could use up before the main thread gets a
        // core (4 threads on 2 cores): the move played is still a searched
        // one, which a line has shown.
        for (int k = 0; k < 10; ++k) {
            s = check_search_output(run_go(engine, "startpos", "go nodes 3000"), "startpos", 1);
            EXPECT_GE(s.pv_lines, 1) << s.bestmove;
        }
        quit_cleanly(engine);
    }
}

TEST(Threads, EveryStopEndsEveryThread) {
    // go/stop cycles (a stop right after go among them), the option set
    // between and during searches, go infinite, go nodes, and quit during a
    // search: one bestmove for every go, and a clean exit.
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        EngineProcess engine;
        engine.send("setoption name Threads value " + std::to_string(threads));
        int gos = 0;
        std::vector<std::string> lines;
        for (int k = 0; k < 6; ++k) {
            engine.send("position " + MIDDLEGAME);
            engine.send("go infinite");
            ++gos;
            if (k % 2) {
                std::vector<std::string> more = engine.read_for(std::chrono::milliseconds(20 * k));
                lines.insert(lines.end(), more.begin(), more.end());
            }
            engine.send("stop");
        }
        engine.send("go wtime 300 btime 300");
        ++gos;
        engine.send("setoption name Threads value " + std::to_string(threads == 2 ? 3 : 2));
        engine.send("go nodes 20000");
        ++gos;
        ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
        engine.send("setoption name Threads value " + std::to_string(threads));
        engine.send("go movetime 50");
        ++gos;
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        engine.send("stop");
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        EXPECT_EQ(count_bestmoves(lines), size_t(gos)) << engine.transcript();
        for (const std::string& text : lines) {
            std::optional<SearchLine> line = parse_search_line(text);
            ASSERT_TRUE(line || text == "readyok") << text;
            if (line && line->kind == SearchLineKind::BESTMOVE) {
                EXPECT_NE(line->moves[0], "0000");
            }
        }
        // quit while every thread searches.
        engine.send("go infinite");
        engine.read_for(std::chrono::milliseconds(50));
        quit_cleanly(engine);
    }
}

TEST(Threads, OneThreadSearchesAsAFreshEngine) {
    // Back to 1 thread after 4, the search is the single-threaded one: the
    // same node counts as a fresh process with a fresh table.
    EngineProcess fresh;
    std::vector<std::string> expected = run_go(fresh, MIDDLEGAME, "go depth 7");
    quit_cleanly(fresh);
    EngineProcess engine;
    engine.send("setoption name Threads value 4");
    run_go(engine, MIDDLEGAME, "go depth 7");
    engine.send("setoption name Threads value 1");
    engine.send("setoption name Hash value 64");
    std::vector<std::string> again = run_go(engine, MIDDLEGAME, "go depth 7");
    EXPECT_EQ(last_time_nodes(again), last_time_nodes(expected));
    EXPECT_EQ(again.back(), expected.back());
    quit_cleanly(engine);
}

}  // namespace
