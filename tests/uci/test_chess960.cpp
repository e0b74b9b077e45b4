// Chess960 through the binary: go perft, and castling written as the king
// taking its rook in the bestmove and every pv under UCI_Chess960.
#include <gtest/gtest.h>

#include <regex>

#include "engine_process.h"
#include "move.h"
#include "search_lines.h"

namespace {

// go perft prints each legal root move with its count, an empty line and the
// total, and no bestmove: the next reply is the one to isready.
TEST(Chess960, GoPerftDividesByRootMove) {
    EngineProcess engine;
    struct Case {
        const char* position;
        const char* go;
        const char* first;  // the first root line
        int moves;
        const char* total;
    } cases[] = {
        {"startpos", "go perft 3", "a2a3: 380", 20, "Nodes searched: 8902"},
        {"fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "go perft 3", "b2b3: 655", 21,
         "Nodes searched: 12189"},
        {"fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "GO PERFT 1", "a2a3: 1", 25,
         "Nodes searched: 25"},
    };
    for (const Case& c : cases) {
        engine.send(std::string("position ") + c.position);
        engine.send(c.go);
        engine.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until_prefix("readyok", &lines)) << engine.transcript();
        ASSERT_EQ(lines.size(), size_t(c.moves) + 4) << engine.transcript();
        EXPECT_EQ(lines[0], c.first);
        const std::regex root(R"([a-h][1-8][a-h][1-8][nbrq]?: [0-9]+)");
        for (int k = 0; k < c.moves; ++k) EXPECT_TRUE(std::regex_match(lines[k], root)) << lines[k];
        EXPECT_EQ(lines[c.moves], "");
        EXPECT_EQ(lines[c.moves + 1], c.total);
        EXPECT_EQ(lines[c.moves + 2], "");
    }
    quit_cleanly(engine);
}

// With UCI_Chess960 the castling the search plays is the king taking its
// rook, in the bestmove, the ponder move and every pv; without it the same
// castling is the king's two-file move.
TEST(Chess960, CastlingInBestmoveAndPvFollowsTheOption) {
    const std::string position = "fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1";
    struct Case {
        bool chess960;
        const char* searchmove;
        const char* bestmove;
    } cases[] = {
        {true, "e1b1", "e1b1"},
        {true, "e1c1", "e1b1"},  // the king's two-file move is read as the castling
        {false, "e1c1", "e1c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searchmove);
        EngineProcess engine;
        engine.send(std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false"));
        move_text_set_chess960(c.chess960);
        std::vector<std::string> lines =
            run_go(engine, position, std::string("go depth 6 searchmoves ") + c.searchmove);
        SearchSummary summary = check_search_output(lines, position, 1);
        EXPECT_EQ(summary.bestmove, c.bestmove);
        // And Black's queen-side castling, named both ways.
        lines = run_go(engine, position + " moves " + c.bestmove, "go depth 6 searchmoves e8b8 e8c8");
        summary = check_search_output(lines, position + " moves " + c.bestmove, 1);
        EXPECT_EQ(summary.bestmove, c.chess960 ? "e8b8" : "e8c8") << engine.transcript();
        move_text_set_chess960(false);
        quit_cleanly(engine);
    }
}

}  // namespace
