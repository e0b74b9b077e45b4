// Analysis as a GUI shows it, through the binary: the K best lines, no score
// that a search did not establish, go searchmoves, and option values a GUI
// may send out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "bench_positions.h"
#include "engine_process.h"
#include "search_lines.h"

namespace {

// The root moves of the last group of lines before the last info time line
// (the lines a completed search leaves), in their order.
std::vector<std::string> final_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> group;
    bool in_group = false;
    for (const std::string& text : lines) {
        std::optional<SearchLine> line = parse_search_line(text);
        if (!line) continue;
        if (line->kind == SearchLineKind::TIME) in_group = false;
        if (line->kind != SearchLineKind::PV) continue;
        if (line->multipv <= 1 || !in_group) group.clear();
        in_group = true;
        group.push_back(line->moves[0]);
    }
    return group;
}

// The last pv line (numbered 1 or unnumbered) of the output.
SearchLine last_pv(const std::vector<std::string>& lines) {
    SearchLine last;
    for (const std::string& text : lines) {
        std::optional<SearchLine> line = parse_search_line(text);
        if (line && line->kind == SearchLineKind::PV && line->multipv <= 1) last = *line;
    }
    return last;
}

TEST(Analysis, MultiPvLinesAreTheBestMoves) {
    // A move that scores between the lowest line and the line last in the
    // list must enter, and a move that enters pushes out the lowest line.
    struct Case {
        std::string position;
        int multipv;
        std::vector<std::string> in;   // moves among the final lines
        std::vector<std::string> out;  // moves not among them
    };
    const std::vector<Case> cases = {
        {"fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
         5,
         {"g5e3", "e2d2"},
         {"g5f6", "g1h1"}},
        {"fen 8/8/4kpp1/3p4/p2P1P2/P3K1P1/8/8 w - - 0 1", 2, {"g3g4"}, {}},
        {"fen 8/8/4kpp1/3p4/p2P1P2/P3K1P1/8/8 w - - 0 1", 3, {"g3g4", "e3e2"}, {}},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + " multipv " + std::to_string(c.multipv));
        engine.send("setoption name MultiPV value " + std::to_string(c.multipv));
        std::vector<std::string> lines = run_go(engine, c.position, "go depth 7");
        check_search_output(lines, c.position, size_t(c.multipv));
        std::vector<std::string> shown = final_lines(lines);
        EXPECT_EQ(shown.size(), size_t(c.multipv));
        for (const std::string& m : c.in) EXPECT_EQ(std::count(shown.begin(), shown.end(), m), 1) << m;
        for (const std::string& m : c.out) EXPECT_EQ(std::count(shown.begin(), shown.end(), m), 0) << m;
    }
    quit_cleanly(engine);
}

TEST(Analysis, AStoppedSearchShowsTheMovePlayedAsItsFirstLine) {
    // A search ended by its node limit between a line's fail-low and its
    // next report leaves another line on top: the lines are shown once
    // more, so that the last first line is the move played (the checker
    // asks that of every search). Each limit is its own search, one after
    // the other in one process, and some end so.
    EngineProcess engine;
    engine.send("setoption name MultiPV value 3");
    for (const std::string& position :
         {std::string("fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7"),
          std::string("startpos")})
        for (int nodes = 500; nodes < 32000; nodes += 500) {
            SCOPED_TRACE(position + ", go nodes " + std::to_string(nodes));
            check_search_output(run_go(engine, position, "go nodes " + std::to_string(nodes)), position, 3);
        }
    quit_cleanly(engine);
}

TEST(Analysis, OnlyEstablishedScoresAreShown) {
    // Before this mate in 3 the aspiration windows fail high again and again
    // (+9.27 ... +173.03 as bounds): none of those is a line's evaluation. The
    // lines show exact scores, all of the same few values, then the mate.
    const std::string position = "fen 8/7k/5K2/8/8/8/8/6R1 w - - 0 1";
    EngineProcess engine;
    std::vector<std::string> lines = run_go(engine, position, "go depth 5");
    check_search_output(lines, position, 1);
    std::set<int> scores;
    for (const std::string& text : lines) {
        std::optional<SearchLine> line = parse_search_line(text);
        if (line && line->kind == SearchLineKind::PV) {
            EXPECT_EQ(line->bound, "") << text;
            if (!line->mate) scores.insert(line->score);
        }
    }
    for (int score : scores) EXPECT_LT(score, 1200) << score;
    // The mating line is shown whole, with its distance (several rook moves
    // mate in 3; check_search_output replays it to the mate).
    SearchLine last = last_pv(lines);
    EXPECT_EQ(last.moves.size(), 5u);
    EXPECT_TRUE(last.mate);
    EXPECT_EQ(last.score, 3);
    quit_cleanly(engine);
}

TEST(Analysis, MatesAreShownInMovesWithTheirWholeLine) {
    // Mates in 1 to 5 for the side to move and against it (distances with
    // best play: after g7g6 in the last but one, c4b3 mates in 2, so the
    // king's moves, mated in 3, are the longest defence). The search scores every mate the
    // same; after it the winner plays the shortest mate and the loser the
    // longest defence, so within the mate search's reach (4 moves) N is the
    // distance, and the line ends in that mate (check_search_output replays
    // it). The second search finds the table of the first and stops at
    // depth 1: it plays the same move, and its line still reaches the mate.
    struct Case {
        std::string position;
        int distance;
    };
    const std::vector<Case> cases = {
        {"fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1},  {"fen 8/8/8/8/5R2/7K/8/6k1 w - - 0 1", 2},
        {"fen 8/7k/5K2/8/8/8/8/6R1 w - - 0 1", 3},     {"fen 8/8/8/8/8/6Q1/1k6/4K3 w - - 0 1", 4},
        {"fen 8/7k/6p1/5K2/8/8/8/4R3 w - - 0 1", 5},   {"fen 8/8/8/8/4R3/8/5K2/7k b - - 0 1", -1},
        {"fen 8/7k/5K2/8/8/8/8/7R b - - 0 1", -2},     {"fen 8/8/8/8/6K1/8/8/1Q5k b - - 0 1", -3},
        {"fen 8/6p1/8/4Q3/2K5/8/8/1k6 b - - 0 1", -3}, {"fen 4k3/8/2p5/4K3/8/8/5Q2/8 b - - 0 1", -5},
    };
    EngineProcess engine;
    for (int multipv : {1, 3}) {
        engine.send("setoption name MultiPV value " + std::to_string(multipv));
        for (const Case& c : cases) {
            engine.send("setoption name Clear Hash");
            size_t lines_wanted = size_t(std::min(multipv, legal_move_count(c.position)));
            std::string first_move;
            for (const char* search : {"first", "second"}) {
                SCOPED_TRACE(c.position + " multipv " + std::to_string(multipv) + ", " + search + " search");
                SearchSummary s =
                    check_search_output(run_go(engine, c.position, "go depth 12"), c.position, lines_wanted);
                EXPECT_TRUE(s.last_pv_mate);
                EXPECT_GT(s.last_pv_score * c.distance, 0) << s.last_pv_score;
                if (std::abs(c.distance) <= 4) {
                    EXPECT_EQ(s.last_pv_score, c.distance);
                }
                EXPECT_GT(s.mate_lines, 0);
                if (first_move.empty()) first_move = s.bestmove;
                EXPECT_EQ(s.bestmove, first_move);
            }
        }
    }
    quit_cleanly(engine);
}

TEST(Analysis, NoWindowEdgeShowsAsAScoreAndNoLineGoesThroughARepetition) {
    // Searches whose windows fail high and low near a mate: a node limit
    // inside them, the second search of a position (whose table holds the
    // first's bounds), MultiPV, tactical positions with checks that cycle,
    // and a game's positions, where a line may not pass a position of the
    // game. check_search_output fails on any centipawn score beyond the
    // evaluation's range (exact or bound) and on a line that goes on past a
    // repeated position.
    struct Case {
        std::string position;
        std::string go;
    };
    const std::string wac = "fen r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1";
    const std::string attack = "fen 3q1rk1/p4pp1/2pb3p/3p4/6Pr/1PNQ4/P1PB1PP1/4RRK1 w - - 0 1";
    const std::string ending = "fen 8/8/4p3/5pK1/7P/k7/1r2r3/3q4 w - - 0 52";
    const std::vector<Case> cases = {
        {attack, "go depth 7"},
        {attack, "go depth 7"},
        {ending, "go nodes 20000"},
        {ending + " moves h4h5", "go nodes 20000"},
        {ending + " moves h4h5 d1d8 g5g6", "go depth 6"},
        {wac, "go depth 8"},
        {wac, "go nodes 5000"},
        {"fen 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "go depth 7"},
        {"startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", "go depth 7"},
    };
    EngineProcess engine;
    for (int multipv : {1, 3}) {
        engine.send("setoption name MultiPV value " + std::to_string(multipv));
        engine.send("setoption name Clear Hash");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.position + " / " + c.go + " / multipv " + std::to_string(multipv));
            check_search_output(run_go(engine, c.position, c.go), c.position,
                                size_t(std::min(multipv, legal_move_count(c.position))));
        }
    }
    quit_cleanly(engine);
}

TEST(Analysis, BoundsSayWhichSideOfTheScoreTheSearchFoundLater) {
    // A search stopped by a node limit inside an aspiration re-search shows
    // the bound it had. The same search run on (with a single thread and a
    // cleared table it is the same search) later gives that move's exact
    // score at that depth: above or at a lowerbound, below or at an
    // upperbound.
    const std::string positions[] = {
        "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7",
        "fen 2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 11",
    };
    EngineProcess engine;
    std::map<std::string, int> checked;
    for (const std::string& position : positions) {
        SCOPED_TRACE(position);
        engine.send("setoption name Clear Hash");
        std::vector<SearchLine> full;
        for (const std::string& text : run_go(engine, position, "go depth 7")) {
            std::optional<SearchLine> line = parse_search_line(text);
            if (line && line->kind == SearchLineKind::PV) full.push_back(*line);
        }
        for (uint64_t nodes = 2000; nodes <= 60000; nodes += 2000) {
            engine.send("setoption name Clear Hash");
            for (const std::string& text : run_go(engine, position, "go nodes " + std::to_string(nodes))) {
                std::optional<SearchLine> line = parse_search_line(text);
                if (!line || line->kind != SearchLineKind::PV || line->bound.empty()) continue;
                auto later = std::find_if(full.begin(), full.end(), [&](const SearchLine& l) {
                    return l.nodes > line->nodes && l.depth == line->depth && l.moves[0] == line->moves[0] &&
                           l.bound.empty();
                });
                if (later == full.end()) continue;
                ++checked[line->bound];
                if (line->bound == "lowerbound") {
                    EXPECT_GE(later->score, line->score) << text;
                } else {
                    EXPECT_LE(later->score, line->score) << text;
                }
            }
        }
    }
    EXPECT_GE(checked["lowerbound"], 3);
    EXPECT_GE(checked["upperbound"], 3);
    quit_cleanly(engine);
}

TEST(Analysis, LinesHoldOnlyTheMovesTheirSearchWentThrough) {
    // A line is at most as long as its depth plus one move for each check
    // in it (the check extension): a move left in the line from another
    // subtree would make it longer. With a fresh table and at most four
    // iterations no table entry of a deeper search lengthens a line here.
    // A depth-1 line names the reply it expects too (a line of one move is
    // shown only where the game ends after it), so it may have two moves.
    EngineProcess engine;
    int lines_checked = 0;
    for (const char* fen : BENCH_POSITIONS) {
        const std::string position = std::string("fen ") + fen;
        SCOPED_TRACE(position);
        engine.send("setoption name Clear Hash");
        for (const std::string& text : run_go(engine, position, "go depth 4")) {
            std::optional<SearchLine> line = parse_search_line(text);
            if (!line || line->kind != SearchLineKind::PV) continue;
            ++lines_checked;
            EXPECT_LE(int(line->moves.size()), std::max(line->depth, 2) + checks_in_line(position, line->moves))
                << text;
        }
    }
    EXPECT_GT(lines_checked, 100);
    quit_cleanly(engine);
}

TEST(Analysis, SearchmovesRestrictsTheRoot) {
    // The list may stand anywhere in the go line; unknown and illegal moves
    // in it are skipped, and a list with no legal move leaves every move.
    struct Case {
        std::string go;
        std::set<std::string> allowed;  // empty: any move
        int depth_lines;                // iterations announced; -1: not checked
    };
    const std::vector<Case> cases = {
        {"go depth 3 searchmoves a2a3 h2h3", {"a2a3", "h2h3"}, 3},
        {"go searchmoves a2a3 h2h3 depth 3", {"a2a3", "h2h3"}, 3},
        {"go searchmoves b1c3 xyz e2e5 e7e5 nodes 20000", {"b1c3"}, -1},
        {"go wtime 2000 btime 2000 searchmoves g2g4 f2f3", {"g2g4", "f2f3"}, -1},
        {"go depth 2 searchmoves e9e9 e2e5", {}, 2},
        {"go depth 2 searchmoves", {}, 2},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        std::vector<std::string> lines = run_go(engine, "startpos", c.go);
        SearchSummary s = check_search_output(lines, "startpos", 1);
        if (c.depth_lines >= 0) {
            EXPECT_EQ(s.depth_lines, c.depth_lines);
        }
        if (c.allowed.empty()) continue;
        EXPECT_EQ(c.allowed.count(s.bestmove), 1u) << s.bestmove;
        for (const std::string& text : lines) {
            std::optional<SearchLine> line = parse_search_line(text);
            if (line && line->kind == SearchLineKind::PV) {
                EXPECT_EQ(c.allowed.count(line->moves[0]), 1u) << text;
            }
        }
    }
    // Under go infinite a single move named is searched until stop.
    engine.send("position startpos");
    engine.send("go infinite searchmoves g1f3");
    std::vector<std::string> lines = engine.read_for(500ms);
    EXPECT_EQ(count_bestmoves(lines), 0u);
    engine.send("stop");
    ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
    EXPECT_EQ(lines.back(), "bestmove g1f3");
    quit_cleanly(engine);
}

TEST(Analysis, OptionValuesOutOfRangeAreClampedAndTheEngineGoesOn) {
    // A GUI's "more lines" button sends MultiPV 21; a value that is not a
    // number leaves the option as it was, with an info string.
    struct Case {
        std::string setoption;
        size_t lines;  // lines per group at depth 2 from the start position (20 moves)
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"setoption name MultiPV value 21", 20, ""},
        {"setoption name MultiPV value 99999999999999999999", 20, ""},
        {"setoption name MultiPV value 0", 1, ""},
        {"setoption name MultiPV value 3", 3, ""},
        {"setoption name MultiPV value many", 3,
         "info string MultiPV: value 'many' is not a number, the option is unchanged"},
        {"setoption name Hash value 0", 3, ""},
        {"setoption name Hash value -5", 3, ""},
        {"setoption name MultiPV value -2", 1, ""},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setoption);
        engine.send(c.setoption);
        std::vector<std::string> replies;
        ASSERT_TRUE(engine.sync(&replies)) << engine.transcript();
        EXPECT_EQ(replies, c.reply.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reply});
        std::vector<std::string> lines = run_go(engine, "startpos", "go depth 2");
        check_search_output(lines, "startpos", c.lines);
        EXPECT_EQ(final_lines(lines).size(), c.lines);
    }
    // During a search the option stops it first; its one bestmove comes out.
    engine.send("go infinite");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until_prefix("info depth 2", &lines)) << engine.transcript();
    engine.send("setoption name MultiPV value 21");
    ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
    EXPECT_EQ(count_bestmoves(lines), 1u);
    quit_cleanly(engine);
}

}  // namespace
