// The engine behind polyglot, the UCI-to-xboard adapter that real GUIs use:
// a short game in xboard protocol, with legal moves, thinking times that
// agree with the wall clock, and no complaint from the adapter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "engine_process.h"
#include "search_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

// The polyglot binary (Debian installs it in /usr/games), or empty.
std::string find_polyglot() {
    for (const char* path : {"/usr/games/polyglot", "/usr/bin/polyglot", "/usr/local/bin/polyglot"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

// A thinking line as polyglot prints it: depth, score, time in centiseconds,
// nodes, then the moves.
struct Thinking {
    int depth = 0;
    long centiseconds = -1;
    long long nodes = 0;
};

// Parses a thinking line; nothing when the line is not one.
std::optional<Thinking> parse_thinking(const std::string& line) {
    std::istringstream in(line);
    Thinking t;
    std::string score;
    if (!(in >> t.depth >> score >> t.centiseconds >> t.nodes)) return std::nullopt;
    return t;
}

// Whether polyglot reports a problem on this line.
bool is_complaint(const std::string& line) {
    for (const char* prefix : {"Error", "Illegal move", "tellusererror", "telluser", "PolyGlot: error"})
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(Polyglot, PlaysLegalMovesWithThinkingTimesInCentiseconds) {
    std::string polyglot = find_polyglot();
    ASSERT_FALSE(polyglot.empty()) << "polyglot is not installed (scripts/install-deps installs it)";
    EngineProcess adapter({polyglot, "-noini", "-ec", VANTROC_BINARY});
    adapter.send("xboard");
    adapter.send("protover 2");
    std::vector<std::string> lines;
    ASSERT_TRUE(adapter.read_until_prefix("feature done=1", &lines)) << adapter.transcript();
    // A one-minute game, as xboard starts it: the engine plays White.
    adapter.send("new");
    adapter.send("level 0 1 0");
    adapter.send("post");
    std::string game = "startpos moves";
    long most_centiseconds = 0;
    const int engine_moves = 3;
    for (int n = 0; n < engine_moves; ++n) {
        SCOPED_TRACE(game);
        adapter.send("time " + std::to_string(6000 - 100 * n));
        adapter.send("otim 6000");
        Clock::time_point start = Clock::now();
        adapter.send(n == 0 ? std::string("go") : "usermove " + game.substr(game.rfind(' ') + 1));
        std::optional<std::string> move;
        while (!move) {
            std::optional<std::string> line = adapter.read_line();
            ASSERT_TRUE(line) << adapter.transcript();
            long elapsed_cs = long(std::chrono::duration<double>(Clock::now() - start).count() * 100);
            ASSERT_FALSE(is_complaint(*line)) << *line << adapter.transcript();
            if (line->rfind("move ", 0) == 0) {
                move = line->substr(5);
            } else if (std::optional<Thinking> t = parse_thinking(*line)) {
                // Never more time than has passed since go (one centisecond for rounding).
                EXPECT_LE(t->centiseconds, elapsed_cs + 1) << *line;
                most_centiseconds = std::max(most_centiseconds, t->centiseconds);
            }
        }
        ASSERT_EQ(first_illegal_move(game, {*move}), "") << "illegal engine move " << *move;
        game += " " + *move;
        // Black answers with its first legal move.
        std::vector<std::string> replies = legal_moves(game);
        ASSERT_FALSE(replies.empty());
        game += " " + replies[0];
    }
    // Each move thinks for about 0.9 s of the minute: lines well past 0.1 s
    // show up (times read in seconds or as a fraction would stay near 0).
    EXPECT_GE(most_centiseconds, 10);
    adapter.send("quit");
    EXPECT_EQ(adapter.wait_exit(), 0) << adapter.transcript();
    for (const std::string& line : adapter.take_pending_lines()) EXPECT_FALSE(is_complaint(line)) << line;
    EXPECT_EQ(adapter.error_output(), "");
}

}  // namespace
