// Errors the engine cannot continue from: each ends the process with its
// message on standard error and exit status 1.
#include <gtest/gtest.h>

#include "engine_process.h"

namespace {

struct ErrorCase {
    const char* name;
    std::vector<std::string> input;
    std::string message;
};

// Names the case in test listings.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class ErrorStop : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorStop, PrintsItsMessageAndExitsWithOne) {
    const ErrorCase& c = GetParam();
    EngineProcess engine;
    for (const std::string& line : c.input) engine.send(line);
    // The input stays open: the error alone must end the process.
    EXPECT_EQ(engine.wait_exit(), 1) << engine.transcript();
    EXPECT_EQ(engine.error_output(), c.message);
}

const ErrorCase ERROR_CASES[] = {
    {"SetoptionWithoutName", {"setoption foo"}, "Wrong uci command!\n"},
    {"SetoptionAlone", {"setoption"}, "Wrong uci command!\n"},
    {"MoveToEmptyFarSquare", {"position startpos moves e2e5"}, "Can not make move (e2e5)!\n"},
    {"BlockedPawn", {"position startpos moves e2e4 e7e5 e4e5"}, "Can not make move (e4e5)!\n"},
    {"MoveNotText", {"position startpos moves e2e4 xyz"}, "Can not make move (xyz)!\n"},
    // The bishop is pinned to its king: generated, then refused.
    {"PinnedPiece", {"position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3"}, "Wrong move:e2d3\n"},
    {"TooFewRanks",
     {"position fen rnbqkbnr/pppppppp/8/8 w KQkq - 0 1"},
     "Bad FEN: the placement does not have eight ranks of eight squares\n"},
    {"BadPieceLetter",
     {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1"},
     "Bad FEN: unexpected character 'X' in the placement\n"},
    {"MissingBlackKing",
     {"position fen 8/8/8/8/8/8/8/K7 w - - 0 1"},
     "Bad FEN: each side must have exactly one king\n"},
    {"FenWithoutFields", {"position fen"}, "Bad FEN: the text ends inside the placement field\n"},
    // The side not to move in check, by each kind of attacker.
    {"SideNotToMoveInCheckByARook",
     {"position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "go depth 1"},
     "Illegal position: the side not to move is in check!\n"},
    {"SideNotToMoveInCheckByAQueenOnTheFile",
     {"position fen 4k3/8/8/8/4Q3/8/8/6K1 w - - 0 1", "go depth 1"},
     "Illegal position: the side not to move is in check!\n"},
    {"SideNotToMoveInCheckByABishop",
     {"position fen 4k3/8/8/8/B7/8/8/4K3 w - - 0 1", "go depth 1"},
     "Illegal position: the side not to move is in check!\n"},
    {"SideNotToMoveInCheckByAKnight",
     {"position fen 4k3/8/3N4/8/8/8/8/4K3 w - - 0 1", "go depth 1"},
     "Illegal position: the side not to move is in check!\n"},
    {"SideNotToMoveInCheckByAWhitePawn",
     {"position fen 8/4k3/3P4/8/8/8/8/4K3 w - - 0 1", "go depth 1"},
     "Illegal position: the side not to move is in check!\n"},
    {"SideNotToMoveInCheckByABlackPawn",
     {"position fen 4k3/8/8/8/8/5p2/4K3/8 b - - 0 1", "go depth 1"},
     "Illegal position: the side not to move is in check!\n"},
    {"SideNotToMoveInCheckByTheKing",
     {"position fen 8/8/8/3k4/3K4/8/8/8 w - - 0 1", "go depth 1"},
     "Illegal position: the side not to move is in check!\n"},
    // A FEN without its en-passant field is refused however the line ends.
    {"FenWithoutEnPassant",
     {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq"},
     "Bad FEN: the text ends before the en-passant field\n"},
    {"FenWithoutEnPassantThenMoves",
     {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq moves e2e4"},
     "Bad FEN: the en-passant field is neither - nor a square\n"},
    // 263 legal moves: more than any game can reach.
    {"FenWithTooManyPieces",
     {"position fen QQQQQQQK/Q6Q/Q6Q/Q6Q/Q6Q/QQ5Q/rrQ4Q/krQQQQQB w - - 0 1", "go depth 1"},
     "Bad FEN: a side has more than 16 pieces\n"},
    // A message of any length comes out whole.
    {"LongToken",
     {"position startpos moves " + std::string(5000, 'x')},
     "Can not make move (" + std::string(5000, 'x') + ")!\n"},
    // Errors right after a search was running end the process just the same.
    {"MoveErrorDuringSearch", {"go infinite", "position startpos moves e2e5"}, "Can not make move (e2e5)!\n"},
};

INSTANTIATE_TEST_SUITE_P(Protocol, ErrorStop, testing::ValuesIn(ERROR_CASES),
                         [](const testing::TestParamInfo<ErrorCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
