// Perft counts of the suite file, in-process to a node budget, and the
// perft tool's output, suite runs and errors.
#include <sys/wait.h>

#include <cstdio>

#include "moves_support.h"

namespace {

using namespace moves_test;

class PerftSuite : public testing::TestWithParam<PerftCase> {};

// Every listed depth up to 2M leaves (all of them with VANTROC_LONG=1).
TEST_P(PerftSuite, Counts) {
    const PerftCase& c = GetParam();
    const uint64_t budget = long_run() ? ~uint64_t(0) : 2000000;
    auto p = make_position(c.fen);
    for (const auto& [depth, nodes] : c.counts) {
        if (nodes > budget) break;
        EXPECT_EQ(perft(p.get(), depth), nodes) << c.fen << " depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(File, PerftSuite, testing::ValuesIn(load_perft_cases()),
                         [](const testing::TestParamInfo<PerftCase>& param) {
                             return "line" + std::to_string(param.param.line);
                         });

// The Chess960 table: in the short run every 32nd start position and every
// line after the start positions (random play with rights on inner files,
// and double Fischer Random), each depth up to 2M leaves; with VANTROC_LONG=1
// every line and depth (make check-long also runs the whole file through the
// perft tool).
std::vector<PerftCase> chess960_cases() {
    std::vector<PerftCase> all = load_perft_cases("perft960.epd"), kept;
    for (size_t k = 0; k < all.size(); ++k)
        if (long_run() || k >= 960 || k % 32 == 0) kept.push_back(all[k]);
    return kept;
}

class Perft960 : public testing::TestWithParam<PerftCase> {};

TEST_P(Perft960, Counts) {
    const PerftCase& c = GetParam();
    const uint64_t budget = long_run() ? ~uint64_t(0) : 2000000;
    auto p = make_position(c.fen);
    for (const auto& [depth, nodes] : c.counts) {
        if (nodes > budget) break;
        EXPECT_EQ(perft(p.get(), depth), nodes) << c.fen << " depth " << depth;
        EXPECT_EQ(move_perft(p.get(), depth), nodes) << c.fen << " depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(File, Perft960, testing::ValuesIn(chess960_cases()),
                         [](const testing::TestParamInfo<PerftCase>& param) {
                             return "line" + std::to_string(param.param.line);
                         });

// Output and exit status of a command.
struct ToolRun {
    std::string out;
    int status;
};

// Runs a shell command and collects its output, standard error included.
ToolRun run_tool(const std::string& command) {
    ToolRun r{"", -1};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string TOOL = VANTROC_TOOL_BINARY;

TEST(PerftTool, DividesByRootMove) {
    ToolRun r = run_tool(TOOL + " perft 3");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("a2a3: 380\nb2b3: 420\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\ng1h3: 400\nnodes 8902\ntime "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nnps "), std::string::npos);

    // A FEN in several words; captures come first.
    r = run_tool(TOOL + " perft 1 4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("e4d5: 1\ne4e5: 1\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("nodes 7\n"), std::string::npos) << r.out;
}

// The tool counts the last ply without making the moves it can vouch for;
// the suite's pins, en-passant and castling cases check that shortcut.
TEST(PerftTool, SuiteFilePassesToDepthFour) {
    ToolRun r = run_tool(TOOL + " perft-suite " + VANTROC_SOURCE_DIR + "/tests/moves/perft.epd 4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" passed, 0 failed\n"), std::string::npos) << r.out;
}

// Every Chess960 start position, and the positions after them, to depth 4
// (the reference counts are the file's).
TEST(PerftTool, Chess960TablePassesToDepthFour) {
    ToolRun r = run_tool(TOOL + " perft-suite " + VANTROC_SOURCE_DIR + "/tests/moves/perft960.epd 4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("4160 passed, 0 failed\n"), std::string::npos) << r.out;
}

TEST(PerftTool, Errors) {
    const char* commands[] = {
        " perft 2 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
        " perft",
        " perft zero",
        " perft-suite /nonexistent/suite.epd",
    };
    for (const char* command : commands) {
        ToolRun r = run_tool(TOOL + command);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_FALSE(r.out.empty()) << command;
    }
}

TEST(PerftTool, SuiteReportsFailures) {
    std::string path = testing::TempDir() + "vantroc_perft_suite.epd";
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(
        "# comment\n\n"
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20 ;D2 400 ;D3 8902\n"
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ;D1 5 ;D2 26\n",
        file);
    fclose(file);
    ToolRun r = run_tool(TOOL + " perft-suite " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("depth 2: expected 26, got 25"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4 passed, 1 failed\n"), std::string::npos) << r.out;

    r = run_tool(TOOL + " perft-suite " + path + " 1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "2 passed, 0 failed\n");

    file = fopen(path.c_str(), "w");
    fputs("4k3/8/8/8/8/8/8/4K3 w - - 0 1 ;D1 5\nnot a fen ;D1 1\n", file);
    fclose(file);
    r = run_tool(TOOL + " perft-suite " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 2: Bad FEN"), std::string::npos) << r.out;
    remove(path.c_str());
}

}  // namespace
