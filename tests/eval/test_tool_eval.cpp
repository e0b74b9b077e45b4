// The eval subcommand of vantroc-tool: score line, term table, bad FEN.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Runs the command-line tool through a shell and checks its eval subcommand by exit status and
// exact pieces of printed text. Each test passes an argument string to tool_run, which returns the
// output and a decoded status. The cases cover a full term table, a short endgame answer and
// rejected input.
struct ToolRun {
    std::string out;
    int status;
};

// Runs vantroc-tool with the given argument text (shell words), capturing
// standard output and, when asked, standard error too.
ToolRun tool_run(const std::string& arguments, bool with_stderr) {
    // Only the binary path is quoted here; the shell splits the arguments, so callers quote a FEN
    // that must stay one word.
    std::string command =
        std::string("'") + VANTROC_TOOL_BINARY + "' " + arguments + (with_stderr ? " 2>&1" : " 2>/dev/null");
    ToolRun run{"", -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = pclose(pipe);
    // pclose returns a wait status, where exit code 1 is typically 256, so it must be decoded
    // before comparison.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ToolEval, PrintsScoreThenTerms) {
    // The FEN arrives as separate words.
    ToolRun run = tool_run("eval 6k1/5ppp/8/8/8/8/1r3PPP/3R2K1 b - - 0 1", false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "eval 47");
    for (const char* row : {"material", "piece-square", "pawns", "side to move", "patterns", "pieces", "king safety",
                            "passed pawns", "phase 213"})
        EXPECT_NE(run.out.find(row), std::string::npos) << row;
    EXPECT_NE(run.out.find("pieces              -20      -40"), std::string::npos) << run.out;
    // Black is to move: the headline 47 is the mover's view, while the table total has the
    // opposite sign.
    EXPECT_NE(run.out.find("= -47"), std::string::npos) << run.out;
}

TEST(ToolEval, SmallEndgameIsOneLine) {
    ToolRun run = tool_run("eval 'k7/8/8/8/8/8/8/KQ6 b - - 0 1'", false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "eval -1212");
    EXPECT_NE(run.out.find("small endgame"), std::string::npos) << run.out;
    // Two newlines mean the score line plus one more, so no term table follows.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
}

TEST(ToolEval, BadFenFails) {
    ToolRun quiet = tool_run("eval '8/8/8/8/8/8/8/8 w - - 0 1'", false);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    // The first run found standard output empty, so text appearing only with 2>&1 came from
    // standard error.
    ToolRun loud = tool_run("eval '8/8/8/8/8/8/8/8 w - - 0 1'", true);
    EXPECT_NE(loud.out.find("Bad FEN"), std::string::npos) << loud.out;
    EXPECT_EQ(tool_run("eval", false).status, 1);
}

}  // namespace
