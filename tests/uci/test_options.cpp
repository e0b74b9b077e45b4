// Options through the binary: every option's starting value, Clear Hash and
// the check and button kinds, and values past the ends of a range acting as
// those ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>

#include "engine_process.h"
#include "search_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string MIDDLEGAME = "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7";

// The lines without their time and nps fields, which differ from run to run.
std::vector<std::string> without_times(const std::vector<std::string>& lines) {
    static const std::regex timing(" (time|nps) [0-9]+");
    std::vector<std::string> kept;
    for (const std::string& line : lines) kept.push_back(std::regex_replace(line, timing, ""));
    return kept;
}

TEST(Options, ClearHashMakesTheNextSearchTheFirstOneAgain) {
    EngineProcess engine;
    std::vector<std::string> first = without_times(run_go(engine, "startpos", "go depth 8"));
    // The table's moves from the first search change the second one.
    std::vector<std::string> second = without_times(run_go(engine, "startpos", "go depth 8"));
    EXPECT_NE(second, first);
    // After Clear Hash every line is the fresh process's: its nodes, its
    // scores and its lines (which the line cache completes).
    engine.send("setoption name Clear Hash");
    EXPECT_EQ(without_times(run_go(engine, "startpos", "go depth 8")), first);
    // During a search it stops the search first (one bestmove), then clears;
    // a value after the name is ignored.
    engine.send("go infinite");
    engine.read_for(std::chrono::milliseconds(50));
    engine.send("setoption name clear hash value 7");
    std::vector<std::string> stopped;
    EXPECT_TRUE(engine.read_until(is_bestmove, &stopped)) << engine.transcript();
    EXPECT_EQ(without_times(run_go(engine, "startpos", "go depth 8")), first);
    quit_cleanly(engine);
}

TEST(Options, ValuesPastTheRangeActAsItsEnds) {
    EngineProcess engine;
    // Move Overhead 6000 is 5000, which go movetime 6500 takes off: 1.5 s
    // of thought (0.5 s if 6000 were taken, 6.5 s if none).
    engine.send("setoption name Move Overhead value 6000");
    engine.send("position " + MIDDLEGAME);
    ASSERT_TRUE(engine.sync(nullptr)) << engine.transcript();
    Clock::time_point start = Clock::now();
    std::vector<std::string> lines = run_go(engine, MIDDLEGAME, "go movetime 6500");
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    check_search_output(lines, MIDDLEGAME, 1);
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 4.5);
    engine.send("setoption name Move Overhead value 0");
    // A rating past either end plays as the level at that end: the same
    // lines, from the same seed, with the same table.
    engine.send("setoption name UCI_LimitStrength value true");
    for (auto [given, end] : {std::pair{"9999", "1900"}, std::pair{"-5", "800"}}) {
        SCOPED_TRACE(given);
        engine.send(std::string("setoption name UCI_Elo value ") + given);
        engine.send("setoption name Clear Hash");
        std::vector<std::string> past = without_times(run_go(engine, MIDDLEGAME, "go depth 6"));
        engine.send(std::string("setoption name UCI_Elo value ") + end);
        engine.send("setoption name Clear Hash");
        EXPECT_EQ(without_times(run_go(engine, MIDDLEGAME, "go depth 6")), past);
    }
    quit_cleanly(engine);
}

// The deepest iteration a search's lines announce.
int deepest_depth(const std::vector<std::string>& lines) {
    int depth = 0;
    for (const std::string& text : lines) {
        std::optional<SearchLine> line = parse_search_line(text);
        if (line && line->kind == SearchLineKind::DEPTH) depth = std::max(depth, line->depth);
    }
    return depth;
}

// How a fresh process starts an option: it must search as one that was set
// to the default the identity announces, and unlike one set to another value
// (which shows that the searches see the option). Timed searches differ from
// run to run, so under a clock only whether the search got past depth 2 counts.
// A second thread need not show in a short search (it may get no core before
// the search ends), so the Threads row's other value is not required to.
struct OptionStart {
    const char* name;
    const char* announced;
    const char* other;
    std::vector<std::string> before;  // commands sent first, whatever the row sets
    std::vector<std::string> gos;     // go lines (and ucinewgame) from MIDDLEGAME
    bool timed;
    bool other_shows;
};

// Two games of 18 moves at a level: the default level's random numbers make
// its 18th move from this position the second line (seeded from another
// rating, they make it the best line), and ucinewgame seeds them again.
std::vector<std::string> two_level_games() {
    std::vector<std::string> gos(18, "go depth 3");
    gos.push_back("ucinewgame");
    gos.insert(gos.end(), 18, "go depth 3");
    return gos;
}

const OptionStart OPTION_STARTS[] = {
    {"Hash", "64", "32", {}, {"go depth 6"}, false, true},  // hashfull
    {"MultiPV", "1", "2", {}, {"go depth 4"}, false, true},
    {"Threads", "1", "2", {}, {"go depth 6"}, false, false},  // node counts
    {"Move Overhead", "0", "300", {}, {"go movetime 300"}, true, true},
    {"Ponder", "false", "true", {}, {"go depth 4"}, false, true},  // the bestmove's ponder move
    {"UCI_LimitStrength", "false", "true", {}, {"go depth 4"}, false, true},
    // The default level in a new game and after ucinewgame: its seed, its
    // lines and the moves it plays.
    {"UCI_Elo", "1900", "1800", {"setoption name UCI_LimitStrength value true"}, two_level_games(), false, true},
};
// (Clear Hash is a button: it has no value to start with.)

// What a fresh process prints for the row's searches, after `setting` (empty: none).
std::vector<std::string> option_start_output(const OptionStart& row, const std::string& setting) {
    EngineProcess engine;
    for (const std::string& command : row.before) engine.send(command);
    if (!setting.empty()) engine.send(std::string("setoption name ") + row.name + " value " + setting);
    std::vector<std::string> output;
    for (const std::string& go : row.gos) {
        if (go == "ucinewgame") {
            engine.send(go);
            continue;
        }
        std::vector<std::string> lines = run_go(engine, MIDDLEGAME, go);
        if (row.timed) {
            output.push_back(deepest_depth(lines) > 2 ? "past depth 2" : "depth 2 at most");
        } else {
            lines = without_times(lines);
            output.insert(output.end(), lines.begin(), lines.end());
        }
    }
    quit_cleanly(engine);
    return output;
}

TEST(Options, EveryOptionStartsAtTheDefaultTheIdentityAnnounces) {
    for (const OptionStart& row : OPTION_STARTS) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> fresh = option_start_output(row, "");
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(fresh, option_start_output(row, row.announced));
        if (row.other_shows) {
            EXPECT_NE(fresh, option_start_output(row, row.other));
        }
    }
}

}  // namespace
