// The engine process at the protocol's edges: the handshake, quit and end of
// input, and input the engine must survive (garbage, blank lines, CR LF line
// ends, very long lines, NUL bytes, a game of 1 200 plies).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine_process.h"
#include "search_lines.h"

namespace {

const std::vector<std::string> IDENTITY = {
    "id name Vantroc 1.10",
    "id author Quessary",
    "option name Hash type spin default 64 min 1 max 4096",
    "option name MultiPV type spin default 1 min 1 max 20",
    "option name Threads type spin default 1 min 1 max 256",
    "option name Move Overhead type spin default 0 min 0 max 5000",
    "option name Clear Hash type button",
    "option name Ponder type check default false",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1900 min 800 max 1900",
    "option name UCI_Chess960 type check default false",
    "uciok",
};

// Sends the command and reads the identity reply that must follow it.
std::vector<std::string> read_identity(EngineProcess& engine, const std::string& command) {
    engine.send(command);
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.read_until_prefix("uciok", &lines)) << engine.transcript();
    return lines;
}

// The lines cut to a readable length for failure messages.
std::vector<std::string> abbreviate(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const std::string& line : lines)
        result.push_back(line.size() <= 80 ? line
                                           : line.substr(0, 60) + "...(" + std::to_string(line.size()) + " bytes)");
    return result;
}

TEST(Protocol, HandshakeListsTheOptionsAndIgnoresCase) {
    EngineProcess engine;
    EXPECT_EQ(read_identity(engine, "uci"), IDENTITY);
    EXPECT_EQ(read_identity(engine, "UcI"), IDENTITY);
    std::vector<std::string> before;
    ASSERT_TRUE(engine.sync(&before)) << engine.transcript();
    EXPECT_TRUE(before.empty());
    engine.send("ISREADY");
    EXPECT_EQ(engine.read_line(), "readyok");
    // The identity shows the table's defaults, not the values set since.
    engine.send("setoption name hash value 2");
    engine.send("setoption name MultiPV value 20");
    engine.send("setoption name Threads value 3");
    engine.send("setoption name Move Overhead value 70");
    engine.send("setoption name Ponder value true");
    EXPECT_EQ(read_identity(engine, "uci"), IDENTITY);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

TEST(Protocol, HashKeysDoNotDependOnTheEnvironment) {
    // GLib's generator seeds differently under this variable; the keys must not.
    for (const char* version : {"", "2.0", "2.2"}) {
        SCOPED_TRACE(version);
        if (*version) setenv("G_RANDOM_VERSION", version, 1);
        EngineProcess engine;
        unsetenv("G_RANDOM_VERSION");
        engine.send("debug");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until_prefix("Key:", &lines)) << engine.transcript();
        EXPECT_EQ(lines.back(), "Key:3008289756858903587");
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    }
}

TEST(Protocol, QuitAloneExitsQuietly) {
    EngineProcess engine;
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_TRUE(engine.take_pending_lines().empty());
    EXPECT_EQ(engine.error_output(), "");
}

TEST(Protocol, EndOfInputEndsTheEngine) {
    // A last line without its line feed is still a command.
    EngineProcess engine;
    engine.send_raw("uci\nisready");
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    std::vector<std::string> expected = IDENTITY;
    expected.push_back("readyok");
    EXPECT_EQ(engine.take_pending_lines(), expected);
    EXPECT_EQ(engine.error_output(), "");
}

TEST(Protocol, ClosedInputEndsTheEngine) {
    // Started without a standard input at all, the engine must not read some
    // other descriptor that takes its number.
    EngineProcess engine(EngineInput::CLOSED);
    EXPECT_EQ(engine.wait_exit(10s), 0) << engine.transcript();
    EXPECT_TRUE(engine.take_pending_lines().empty()) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

TEST(Protocol, SurvivesOddInput) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;  // the replies before the readyok of the sync
    };
    const std::string long_word(100000, 'x');
    std::vector<std::string> identity_then_unknown = IDENTITY;
    identity_then_unknown.push_back("Wrong uci command:xyzzy");
    const std::vector<Case> cases = {
        {"unknown word", "xyzzy\n", {"Wrong uci command:xyzzy"}},
        {"ponderhit outside a ponder search", "ponderhit\n", {}},
        {"empty and blank lines", "\n \n\t \n\n", {}},
        {"CR LF line ends", "uci\r\nxyzzy\r\n", identity_then_unknown},
        {"CR LF on position and debug", "position startpos moves e2e4 e7e5\r\ndebug\r\n", {}},
        {"100000-character word", long_word + "\n", {"Wrong uci command:" + long_word}},
        {"100000-character position", "position startpos moves" + std::string(100000, ' ') + "\n", {}},
        {"100000-character setoption", "setoption name " + long_word + " value 1\n", {}},
        {"NUL bytes", std::string("x\0y\n\0\0\n", 7), {"Wrong uci command:x", "Wrong uci command:y"}},
        {"bytes above ASCII", "\xff\xfe\x80 go\n", {"Wrong uci command:\xff\xfe\x80"}},
        {"position with unknown first word", "position somewhere e2e4\n", {}},
        {"position without words", "position\n", {}},
        {"unknown option", "setoption name Contempt value 20\n", {}},
        {"option without value", "setoption name Hash\n", {}},
        {"option value not a number",
         "setoption name Hash value lots\n",
         {"info string Hash: value 'lots' is not a number, the option is unchanged"}},
    };
    // One process takes every case in turn, so a case that corrupts state shows later too.
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.send_raw(c.bytes);
        std::vector<std::string> replies;
        ASSERT_TRUE(engine.sync(&replies)) << engine.transcript();
        // The debug dump's lines are the position's business; only its last line is checked.
        if (c.bytes.find("debug") != std::string::npos) {
            ASSERT_FALSE(replies.empty());
            EXPECT_EQ(replies.back(), "History: e2e4 e7e5 ");
        } else {
            EXPECT_EQ(abbreviate(replies), abbreviate(c.expected));
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

TEST(Protocol, GameOf1200PliesIsPlayedAndSearched) {
    // Knights out and back 300 times: a legal game far longer than any real one.
    static const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string position = "startpos moves";
    for (int ply = 0; ply < 1200; ++ply) position += std::string(" ") + shuffle[ply % 4];
    EngineProcess engine;
    engine.send("position " + position);
    engine.send("go depth 3");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
    check_search_output(lines, position, 1);
    // The board dump lists the whole history.
    engine.send("debug");
    std::vector<std::string> dump;
    ASSERT_TRUE(engine.sync(&dump)) << engine.transcript();
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump.back(), "History: " + position.substr(strlen("startpos moves ")) + " ");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

}  // namespace
