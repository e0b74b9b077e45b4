// Opening positions for testing frameworks, through the engine's command
// line as their clients call it: "genfens N seed S book None|FILE " quit,
// with standard input left open.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "move.h"
#include "position.h"

namespace {

// What one genfens run printed: its exit status, its FENs (the text after
// "info string genfens "), any other standard output line, and standard error.
struct GenfensRun {
    int status;
    std::vector<std::string> fens;
    std::vector<std::string> other_lines;
    std::string errors;
};

// Runs the engine on one genfens command and quit, with standard input an
// open FIFO that never ends, so that an engine reading it would hang until
// the timeout (status 124).
GenfensRun run_genfens(const std::string& command) {
    // Names of this process's own, since ctest runs the tests side by side.
    const std::string dir = testing::TempDir() + "genfens-" + std::to_string(getpid());
    const std::string fifo = dir + "-stdin", errors = dir + "-stderr";
    std::string shell = "rm -f '" + fifo + "' && mkfifo '" + fifo + "' && timeout 60 '" VANTROC_BINARY "' '" + command +
                        "' quit <>'" + fifo + "' 2>'" + errors + "'";
    GenfensRun run{};
    FILE* pipe = popen(shell.c_str(), "r");
    char line[512];
    while (pipe && fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const std::string lead = "info string genfens ";
        if (text.rfind(lead, 0) == 0) run.fens.push_back(text.substr(lead.size()));
        else run.other_lines.push_back(text);
    }
    int status = pipe ? pclose(pipe) : -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(errors);
    std::stringstream text;
    text << file.rdbuf();
    run.errors = text.str();
    std::remove(fifo.c_str());
    std::remove(errors.c_str());
    return run;
}

// Writes a book file of the given lines; returns its path.
std::string write_book(const std::string& name, const std::vector<std::string>& lines) {
    std::string path = testing::TempDir() + std::to_string(getpid()) + "-" + name;
    std::ofstream file(path);
    for (const std::string& line : lines) file << line << "\n";
    return path;
}

// Field `index` (0-based) of a FEN.
std::string fen_field(const std::string& fen, int index) {
    std::istringstream fields(fen);
    std::string field;
    for (int i = 0; i <= index; ++i) fields >> field;
    return field;
}

// Checks the FENs of a run: each reads back to itself, leaves the side to
// move a legal move, and none repeats another's position (the fields before
// the move counters).
void expect_distinct_legal_positions(const std::vector<std::string>& fens) {
    std::set<std::string> positions;
    Position* position = position_new();
    for (const std::string& fen : fens) {
        ASSERT_EQ(position_set_fen(position, fen.c_str()), nullptr) << fen;
        char written[POSITION_FEN_SIZE];
        position_to_fen(position, std::stoi(fen_field(fen, 5)), written);
        // The reader takes no halfmove clock: the first four fields read back.
        for (int field = 0; field < 4; ++field) EXPECT_EQ(fen_field(written, field), fen_field(fen, field)) << fen;
        MoveList list;
        movegen_all(position, &list);
        bool legal = false;
        for (int i = 0; i < list.count && !legal; ++i) {
            if (!move_make(position, list.moves[i])) continue;
            move_unmake(position);
            legal = true;
        }
        EXPECT_TRUE(legal) << fen << " leaves no legal move";
        EXPECT_TRUE(positions.insert(fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1))).second)
            << fen << " repeats a position";
    }
    position_free(position);
}

// From the start position: the count asked for, nothing else on standard
// output, distinct legal positions eight or nine plies in (fullmove 5), the
// same lines for the same seed and other lines for another seed.
TEST(Genfens, FromTheStartPositionDistinctLegalAndRepeatableBySeed) {
    GenfensRun first = run_genfens("genfens 16 seed 1234567 book None ");
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_EQ(first.fens.size(), 16u);
    EXPECT_TRUE(first.other_lines.empty()) << first.other_lines[0];
    expect_distinct_legal_positions(first.fens);
    std::set<std::string> sides;
    for (const std::string& fen : first.fens) {
        EXPECT_EQ(fen_field(fen, 5), "5") << fen;
        sides.insert(fen_field(fen, 1));
    }
    EXPECT_EQ(sides.size(), 2u) << "both eight and nine plies are drawn";

    GenfensRun again = run_genfens("genfens 16 seed 1234567 book None");
    EXPECT_EQ(again.fens, first.fens);
    GenfensRun other = run_genfens("genfens 16 seed 1234568 book None");
    ASSERT_EQ(other.fens.size(), 16u);
    EXPECT_NE(other.fens, first.fens);
}

// From a book: every position grows out of one of its lines (pawns and kings
// only here, the book's fullmove numbers carried on), lines that hold no
// position are skipped, and the client's extra words after the book are
// ignored.
TEST(Genfens, FromABookItsLinesAndMoveNumbers) {
    std::string book = write_book("genfens-pawns.epd", {
                                                           "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 10",
                                                           "not a position",
                                                           "",
                                                           "4k3/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/4K3 b - - c0 \"x\";",
                                                       });
    GenfensRun run = run_genfens("genfens 8 seed 99 book " + book + " extra words");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.fens.size(), 8u);
    expect_distinct_legal_positions(run.fens);
    bool tenth_or_later = false;
    for (const std::string& fen : run.fens) {
        EXPECT_EQ(fen_field(fen, 0).find_first_not_of("12345678/kKpP"), std::string::npos) << fen;
        tenth_or_later |= std::stoi(fen_field(fen, 5)) >= 11;
    }
    EXPECT_TRUE(tenth_or_later) << "the fullmove number of the book's first line is carried on";
    std::remove(book.c_str());
}

// Failures end the process with status 1 and a message: a lost book (every
// position it leads to is screened out), a missing book, a malformed command.
TEST(Genfens, UnbalancedOrMissingBookAndBadCommandsFail) {
    std::string lost = write_book("genfens-lost.epd", {"4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1"});
    const std::string cases[] = {
        "genfens 1 seed 5 book " + lost,
        "genfens 3 seed 5 book " + testing::TempDir() + "no-such-book.epd",
        "genfens many seed 5 book None",
        "genfens 3 seed x book None",
    };
    for (const std::string& command : cases) {
        GenfensRun run = run_genfens(command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_TRUE(run.fens.empty()) << command;
        EXPECT_NE(run.errors.find("genfens: "), std::string::npos) << command << ": " << run.errors;
    }
    std::remove(lost.c_str());
}

}  // namespace
