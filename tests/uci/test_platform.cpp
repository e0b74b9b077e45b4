// The engine's life through the system interface, one table run on every
// build: each backend here, and the Windows executable under Wine in CI
// (VANTROC_TEST_ENGINE="wine build-windows/vantroc.exe" test_uci
// --gtest_filter='Platform.*'). The input loop, the timer, the search thread,
// quit, the end of input and an error, with the commands a GUI sends.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine_process.h"

namespace {

// The script line that waits for the bestmove of every go sent so far.
const char* const WAIT_BESTMOVE = "(wait for bestmove)";

struct PlatformCase {
    const char* name;
    // Lines sent in turn; one ending in \r goes with CR LF.
    std::vector<std::string> script;
    // Patterns that lines of the output match, in this order (other lines may come between).
    std::vector<std::string> expected;
    // bestmove lines in all.
    size_t bestmoves;
    // How the script ends the engine: "quit", "close" (the end of input) or
    // "" (isready, whose readyok ends the expected lines, then quit).
    const char* ending;
    // What the engine prints on standard error and exits 1 with, or nothing.
    const char* error = "";
};

const char* const BESTMOVE = "^bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder [a-h][1-8][a-h][1-8][qrbn]?)?$";

const std::vector<PlatformCase> PLATFORM_CASES = {
    {"handshake with CR LF",
     {"uci\r", "isready\r"},
     {"^id name Vantroc ", "^option name Threads type spin ", "^uciok$", "^readyok$"},
     0,
     ""},
    {"go and stop cycles",
     {"position startpos moves e2e4", "go infinite", "stop", "go depth 30", "stop", "go wtime 60000 btime 60000",
      "stop", "go movetime 100", WAIT_BESTMOVE, "go nodes 2000", WAIT_BESTMOVE},
     {"^info depth 1( |$)", BESTMOVE, BESTMOVE, BESTMOVE, BESTMOVE, "^info .* nodes ", BESTMOVE},
     5,
     ""},
    {"the timer ends a clock search",
     {"position startpos", "go wtime 300 btime 300", WAIT_BESTMOVE, "go wtime 200 btime 200 winc 10 binc 10",
      WAIT_BESTMOVE},
     {BESTMOVE, BESTMOVE},
     2,
     ""},
    {"ponder, then ponderhit or stop",
     {"setoption name Ponder value true", "position startpos moves e2e4 e7e5", "go ponder wtime 2000 btime 2000",
      "isready", "ponderhit", WAIT_BESTMOVE, "position startpos moves d2d4", "go ponder wtime 60000 btime 60000",
      "isready", "stop"},
     {"^readyok$", BESTMOVE, "^readyok$", BESTMOVE},
     2,
     ""},
    {"two threads",
     {"setoption name Threads value 2", "position startpos", "go depth 9", WAIT_BESTMOVE, "go infinite", "stop",
      "setoption name Threads value 1", "go depth 5", WAIT_BESTMOVE},
     {"^info depth 9 seldepth ", BESTMOVE, BESTMOVE, "^info depth 5 seldepth ", BESTMOVE},
     3,
     ""},
    {"MultiPV 3",
     {"setoption name MultiPV value 3", "position startpos", "go depth 6", WAIT_BESTMOVE},
     {"^info multipv 1 depth 6 ", "^info multipv 2 depth 6 ", "^info multipv 3 depth 6 ", BESTMOVE},
     1,
     ""},
    {"options between searches",
     {"setoption name Hash value 8", "setoption name Clear Hash", "setoption name Move Overhead value 50",
      "setoption name Hash value lots", "ucinewgame", "position startpos", "go movetime 50", WAIT_BESTMOVE,
      "setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1200", "go depth 3", WAIT_BESTMOVE},
     {"^info string Hash: value 'lots' is not a number", BESTMOVE, BESTMOVE},
     2,
     ""},
    {"quit during a search", {"position startpos", "go infinite", "quit"}, {BESTMOVE}, 1, "quit"},
    {"end of input during a search", {"position startpos", "go infinite"}, {BESTMOVE}, 1, "close"},
    {"an error ends the engine", {"position startpos moves e2e5"}, {}, 0, "close", "Can not make move (e2e5)!\n"},
};

TEST(Platform, ProtocolCases) {
    for (const PlatformCase& c : PLATFORM_CASES) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        std::vector<std::string> lines;
        size_t searches = 0;
        for (const std::string& line : c.script) {
            if (line != WAIT_BESTMOVE) {
                engine.send(line);
                searches += line.rfind("go", 0) == 0;
                continue;
            }
            while (count_bestmoves(lines) < searches)
                ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
        }
        if (c.ending == std::string("close")) engine.close_input();
        if (!*c.ending) {
            engine.send("isready");
            engine.send("quit");
        }
        EXPECT_EQ(engine.wait_exit(), *c.error ? 1 : 0) << engine.transcript();
        for (const std::string& line : engine.take_pending_lines()) lines.push_back(line);
        EXPECT_EQ(count_bestmoves(lines), c.bestmoves) << engine.transcript();
        std::vector<std::string> expected = c.expected;
        if (!*c.ending) expected.push_back("^readyok$");
        size_t next = 0;
        for (const std::string& line : lines)
            if (next < expected.size() && std::regex_search(line, std::regex(expected[next]))) ++next;
        EXPECT_EQ(next, expected.size()) << "no line matches " << expected[std::min(next, expected.size() - 1)]
                                         << engine.transcript();
        // Every bestmove line is whole and well formed.
        const std::regex bestmove_form(BESTMOVE);
        size_t well_formed = 0;
        for (const std::string& line : lines) well_formed += std::regex_search(line, bestmove_form);
        EXPECT_EQ(well_formed, c.bestmoves) << engine.transcript();
        // The Windows build's C library ends its lines in CR LF on standard error too.
        std::string error = engine.error_output();
        std::erase(error, '\r');
        EXPECT_EQ(error, c.error);
    }
}

TEST(Platform, ALineEndedByABareCrIsTakenAtOnce) {
    // A GUI that ends its lines in CR alone: each command is answered
    // before any further byte comes (the reader does not wait to see whether
    // an LF follows), and a later LF starts no empty command.
    EngineProcess engine;
    engine.send_raw("isready\r");
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.read_until([](const std::string& l) { return l == "readyok"; }, &lines,
                                  std::chrono::milliseconds(10000)))
        << engine.transcript();
    engine.send_raw("\nposition startpos moves e2e4\rgo depth 2\r");
    EXPECT_TRUE(engine.read_until(is_bestmove, &lines, std::chrono::milliseconds(10000))) << engine.transcript();
    engine.send_raw("\nquit\r");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    for (const std::string& line : engine.take_pending_lines()) lines.push_back(line);
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("Wrong uci command", 0), std::string::npos) << line;
    EXPECT_EQ(engine.error_output(), "");
}

}  // namespace
