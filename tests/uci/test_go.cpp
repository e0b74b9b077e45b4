// Searches through the real binary: the line sequence under depth, node, time
// and clock limits, MultiPV, forced moves and roots without a move.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_process.h"
#include "search_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string AFTER_E4_E5 = "startpos moves e2e4 e7e5";
// Only h1g1 is legal for White (the rook covers the second rank).
const std::string ONE_MOVE = "fen 7k/8/8/8/8/8/r7/7K w - - 0 1";
// Black is mated on the back rank, set up directly and reached by a move.
const std::string MATED = "fen 3R2k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
const std::string MATED_BY_MOVE = "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 moves a1a8";
// Black has no move and is not in check.
const std::string STALEMATE = "fen k7/8/1QK5/8/8/8/8/8 b - - 0 1";
const std::string MIDDLEGAME = "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7";
// White's king has exactly three moves.
const std::string THREE_MOVES = "fen 7k/8/8/8/8/8/8/K7 w - - 0 1";

// Sets the position, then runs one go and returns every line up to bestmove;
// the seconds from go to bestmove go to *seconds when given.
std::vector<std::string> run_search(EngineProcess& engine, const std::string& position, const std::string& go,
                                    double* seconds = nullptr) {
    engine.send("position " + position);
    EXPECT_TRUE(engine.sync(nullptr)) << engine.transcript();
    Clock::time_point start = Clock::now();
    engine.send(go);
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.read_until(is_bestmove, &lines)) << go << engine.transcript();
    if (seconds) *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return lines;
}

TEST(Go, DepthLimitRunsThatManyIterations) {
    struct Case {
        std::string position;
        const char* go;
        int depth;
        int currmove_lines;  // one per root move from depth 10 on
    };
    const Case cases[] = {
        {AFTER_E4_E5, "go depth 1", 1, 0},
        {AFTER_E4_E5, "go depth 3", 3, 0},
        {AFTER_E4_E5, "GO DEPTH 2", 2, 0},
        // Words are separated as on every command line, form feeds included.
        {AFTER_E4_E5, "go\fdepth\v1", 1, 0},
        // Only the first word chooses the limit: the movetime after it is ignored.
        {AFTER_E4_E5, "go depth 2 movetime 1", 2, 0},
        {THREE_MOVES, "go depth 12", 12, 3 * 3},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        std::vector<std::string> lines = run_search(engine, c.position, c.go);
        SearchSummary s = check_search_output(lines, c.position, 1);
        EXPECT_EQ(s.depth_lines, c.depth);
        EXPECT_EQ(s.time_lines, c.depth);
        EXPECT_GE(s.pv_lines, c.depth);
        EXPECT_EQ(s.currmove_lines, c.currmove_lines);
        // Every change of the best move is reported, so the last report names it.
        EXPECT_EQ(s.bestmove, s.last_pv_move);
    }
    quit_cleanly(engine);
}

TEST(Go, MateFoundEndsTheDeepening) {
    // Mate in one: the iteration that finds it is the last, even without a limit.
    const std::string position = "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
    EngineProcess engine;
    std::vector<std::string> lines = run_search(engine, position, "go mate 1");
    SearchSummary s = check_search_output(lines, position, 1);
    EXPECT_EQ(s.bestmove, "a1a8");
    EXPECT_TRUE(s.last_pv_mate);
    EXPECT_EQ(s.last_pv_score, 1);
    EXPECT_EQ(s.time_lines, s.depth_lines - 1);
    quit_cleanly(engine);
}

TEST(Go, PvLinesStayLegalInSharpPositions) {
    // Castling, en passant and promotions inside the lines, over several iterations.
    const std::string positions[] = {
        "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "fen 4k3/P7/8/8/8/8/7p/4K3 w - - 0 1",
        "fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8c8",
        "startpos moves e2e4 d7d5 e4d5 g8f6 f1b5 c7c6 d5c6 d8b6 c6b7",
        // 218 legal moves, the most a position can have.
        "fen R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    };
    EngineProcess engine;
    for (const std::string& position : positions) {
        SCOPED_TRACE(position);
        std::vector<std::string> lines = run_search(engine, position, "go movetime 400");
        SearchSummary s = check_search_output(lines, position, 1);
        EXPECT_GE(s.depth_lines, 1);
    }
    quit_cleanly(engine);
}

TEST(Go, InfiniteHoldsItsBestmoveUntilStop) {
    // However the deepening ends (a mate, iteration 40, one legal move, none),
    // go infinite answers only after stop.
    struct Case {
        std::string position;
        std::string last_line;  // printed when the deepening has ended; empty: nothing is printed
        std::string bestmove;
    };
    const std::vector<Case> cases = {
        {"fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "score mate 1", "a1a8"},
        {"fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "info depth 40 ", ""},
        {ONE_MOVE, "", "h1g1"},
        {MATED_BY_MOVE, "", "0000"},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        engine.send("position " + c.position);
        engine.send("go infinite");
        std::vector<std::string> lines;
        if (!c.last_line.empty()) {
            auto ended = [&](const std::string& l) { return l.find(c.last_line) != std::string::npos; };
            ASSERT_TRUE(engine.read_until(ended, &lines)) << engine.transcript();
        }
        std::vector<std::string> idle = engine.read_for(1000ms);
        lines.insert(lines.end(), idle.begin(), idle.end());
        EXPECT_EQ(count_bestmoves(lines), 0u) << engine.transcript();
        engine.send("stop");
        ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        EXPECT_EQ(count_bestmoves(lines), 1u) << engine.transcript();
        SearchSummary s = check_search_output(lines, c.position, 1);
        if (!c.bestmove.empty()) {
            EXPECT_EQ(s.bestmove, c.bestmove);
        }
    }
    // quit while a finished search waits ends the process at once, with its bestmove.
    engine.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    engine.send("go infinite");
    std::vector<std::string> lines;
    ASSERT_TRUE(
        engine.read_until([](const std::string& l) { return l.find("score mate 1") != std::string::npos; }, &lines));
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10s), 0) << engine.transcript();
    std::vector<std::string> rest = engine.take_pending_lines();
    EXPECT_EQ(count_bestmoves(rest), 1u) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

TEST(Go, TimeIsReportedInMilliseconds) {
    EngineProcess engine;
    double seconds = 0;
    std::vector<std::string> lines = run_search(engine, "startpos", "go movetime 1500", &seconds);
    SearchSummary s = check_search_output(lines, "startpos", 1);
    uint64_t latest = s.max_pv_time;
    for (const std::string& line : lines) {
        std::optional<SearchLine> parsed = parse_search_line(line);
        if (parsed && parsed->kind == SearchLineKind::TIME) latest = std::max(latest, parsed->time);
    }
    // Whole milliseconds since go: within the wall time, and a search of 1.5 s
    // reports far more than 100 of them (seconds would show as 1).
    EXPECT_LE(latest, uint64_t(seconds * 1000) + 100);
    EXPECT_GE(latest, 100u);
    quit_cleanly(engine);
}

TEST(Go, NodeLimitStopsTheSearch) {
    EngineProcess engine;
    // Twice in one process: each search counts its nodes from 0, so the
    // second one reaches as far as the first (depth 3 in 1000 nodes).
    for (int search = 1; search <= 2; ++search) {
        SCOPED_TRACE(search);
        std::vector<std::string> lines = run_search(engine, "startpos", "go nodes 1000");
        SearchSummary s = check_search_output(lines, "startpos", 1);
        EXPECT_GE(s.depth_lines, 3);
        // Reports come from completed work only, which ends before the limit is passed.
        EXPECT_LE(s.max_nodes, 1000u);
        EXPECT_EQ(s.bestmove, s.last_pv_move);
    }
    quit_cleanly(engine);
}

TEST(Go, MovetimeAnswersInRoughlyThatTime) {
    EngineProcess engine;
    double seconds = 0;
    std::vector<std::string> lines = run_search(engine, "startpos", "go movetime 300", &seconds);
    check_search_output(lines, "startpos", 1);
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 5.0);
    quit_cleanly(engine);
}

TEST(Go, ClockModeThinksForTheBudget) {
    struct Case {
        std::string position;
        std::string go;
        double budget;  // seconds
    };
    const std::vector<Case> cases = {
        // 1000 / 40 scales below 100 ms, so half the clock.
        {"startpos", "go wtime 1000 btime 1000", 0.5},
        // One move to go: 0.8 of the mover's clock.
        {"startpos moves e2e4", "go btime 1000 wtime 1000 movestogo 1", 0.8},
        // movestogo 0 counts as 1.
        {"startpos", "go wtime 500 btime 9000 movestogo 0", 0.4},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        double seconds = 0;
        std::vector<std::string> lines = run_search(engine, c.position, c.go, &seconds);
        check_search_output(lines, c.position, 1);
        EXPECT_GT(seconds, c.budget * 0.7);
        EXPECT_LT(seconds, c.budget + 5.0);
    }
    quit_cleanly(engine);
}

TEST(Go, ZeroBudgetStillAnswersASearchedMove) {
    // However early the search is told to end (no time at all, a node limit
    // passed at once, stop right behind go), its first iteration completes:
    // the move played is a searched one, and a line names it.
    struct Case {
        std::string position;
        std::string go;
        const char* overhead;  // Move Overhead
        bool stop;             // stop sent right behind go
        int repeat;
    };
    const std::vector<Case> cases = {
        {AFTER_E4_E5, "go", "0", false, 1},
        {AFTER_E4_E5, "go wtime 0 btime 0", "0", false, 1},
        {AFTER_E4_E5, "go wtime -5000 btime -3000 winc -100", "0", false, 1},
        {AFTER_E4_E5, "go searchmoves e2e4", "0", false, 1},
        {AFTER_E4_E5, "go movetime 0", "0", false, 1},
        {AFTER_E4_E5, "go movetime -20", "0", false, 1},
        {AFTER_E4_E5, "go nodes 0", "0", false, 1},
        {AFTER_E4_E5, "go nodes 1", "0", false, 1},
        {"startpos", "go depth 6", "0", true, 5},
        // 40 ms left, 50 taken off: a first iteration cut short here played
        // a knight for a pawn.
        {MIDDLEGAME, "go wtime 40 btime 40", "50", false, 5},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        engine.send(std::string("setoption name Move Overhead value ") + c.overhead);
        for (int k = 0; k < c.repeat; ++k) {
            engine.send("position " + c.position);
            ASSERT_TRUE(engine.sync(nullptr)) << engine.transcript();
            Clock::time_point start = Clock::now();
            engine.send(c.go);
            if (c.stop) engine.send("stop");
            std::vector<std::string> lines;
            ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            SearchSummary s = check_search_output(lines, c.position, 1);
            EXPECT_NE(s.bestmove, "0000");
            EXPECT_GE(s.pv_lines, 1) << s.bestmove;
            EXPECT_EQ(s.last_pv_move, s.bestmove);
            EXPECT_LT(seconds, 5.0);
        }
    }
    quit_cleanly(engine);
}

TEST(Go, MultiPVNumbersItsLines) {
    struct Case {
        int multipv;
        std::string position;
    };
    // MultiPV 5 with three legal moves reports three lines each time.
    const std::vector<Case> cases = {{3, "startpos"}, {5, THREE_MOVES}, {20, AFTER_E4_E5}, {1, "startpos"}};
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multipv);
        size_t pv_count = std::min(size_t(c.multipv), size_t(legal_move_count(c.position)));
        engine.send("setoption name MultiPV value " + std::to_string(c.multipv));
        std::vector<std::string> lines = run_search(engine, c.position, "go depth 3");
        SearchSummary s = check_search_output(lines, c.position, pv_count);
        EXPECT_EQ(s.depth_lines, 3);
        EXPECT_GE(s.pv_lines, int(pv_count));
        EXPECT_EQ(s.bestmove, s.last_pv_move);
    }
    quit_cleanly(engine);
}

TEST(Go, ForcedMovesAreShownAndMovelessRootsScored) {
    // A single legal move is reported by at least one full line: in a game
    // under the clocks at once, after a depth-1 search; under the other
    // limits (movetime among them: analysis) it is searched like any root.
    // go depth 0 searches one ply. A root without moves prints one depth-0
    // line with its score, then bestmove 0000.
    struct Case {
        std::string position;
        std::string go;
        std::string bestmove;    // empty: any legal move
        std::string first_line;  // the exact first line; empty: not checked
        int depth_lines;         // iterations announced (-1: any, -2: more than one)
    };
    const std::vector<Case> cases = {
        {ONE_MOVE, "go movetime 300", "h1g1", "info depth 1", -2},
        {ONE_MOVE, "go wtime 60000 btime 60000", "h1g1", "info depth 1", 1},
        {ONE_MOVE, "go depth 5", "h1g1", "info depth 1", 5},
        {ONE_MOVE, "go nodes 3000", "h1g1", "info depth 1", -1},
        {MATED, "go depth 3", "0000", "info depth 0 score mate 0", 0},
        {MATED_BY_MOVE, "go mate 2", "0000", "info depth 0 score mate 0", 0},
        {STALEMATE, "go movetime 20000", "0000", "info depth 0 score cp 0", 0},
        {STALEMATE, "go wtime 1000 btime 1000", "0000", "info depth 0 score cp 0", 0},
        {"startpos", "go depth 0", "", "info depth 1", 1},
        {"startpos moves e2e4 e7e5", "go depth 0", "", "info depth 1", 1},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + " / " + c.go);
        ASSERT_EQ(first_illegal_move(c.position, {}), "");
        double seconds = 0;
        std::vector<std::string> lines = run_search(engine, c.position, c.go, &seconds);
        SearchSummary s = check_search_output(lines, c.position, 1);
        if (!c.bestmove.empty()) {
            EXPECT_EQ(s.bestmove, c.bestmove);
        }
        if (!c.first_line.empty()) {
            EXPECT_EQ(lines.front(), c.first_line);
        }
        if (c.depth_lines >= 0) {
            EXPECT_EQ(s.depth_lines, c.depth_lines);
        } else if (c.depth_lines == -2) {
            EXPECT_GT(s.depth_lines, 1);  // searched past depth 1
        }
        if (c.bestmove != "0000" && !c.first_line.empty()) {
            EXPECT_GE(s.pv_lines, 1);
            EXPECT_EQ(s.last_pv_move, s.bestmove);
        }
        if (c.first_line.empty() || c.bestmove == "0000") {
            EXPECT_EQ(s.pv_lines, 0);
        }
        // Far below the timers above: the answer did not wait for them.
        EXPECT_LT(seconds, 10.0);
    }
    quit_cleanly(engine);
}

TEST(Go, MissingLimitValueKeepsTheSearchRunning) {
    // Without a usable number: depth 40, no timer, no node limit, so only stop ends these.
    const char* gos[] = {"go depth", "go depth many", "go movetime", "go movetime soon", "go nodes", "go nodes x"};
    EngineProcess engine;
    for (const char* go : gos) {
        SCOPED_TRACE(go);
        engine.send("position startpos");
        engine.send(go);
        std::vector<std::string> lines = engine.read_for(300ms);
        EXPECT_EQ(count_bestmoves(lines), 0u) << engine.transcript();
        engine.send("stop");
        ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
        check_search_output(lines, "startpos", 1);
    }
    quit_cleanly(engine);
}

TEST(Go, SearchesEndingAsTheirTimerFires) {
    // The end of the search and the timer expiry race here; each go must still
    // give exactly one bestmove and never a timer error.
    struct Case {
        std::string position;
        std::string go;
        int repeat;
    };
    const std::vector<Case> cases = {
        {ONE_MOVE, "go movetime 1", 30},   {MATED, "go movetime 0", 20},   {"startpos", "go wtime 1 btime 1", 20},
        {"startpos", "go movetime 2", 20}, {"startpos", "go depth 1", 10},
    };
    EngineProcess engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + " / " + c.go);
        engine.send("position " + c.position);
        for (int k = 0; k < c.repeat; ++k) engine.send(c.go);
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        // The last search may still run: stop it so its bestmove comes before the next position.
        engine.send("stop");
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        EXPECT_EQ(count_bestmoves(lines), size_t(c.repeat));
        for (const std::string& line : lines) {
            std::optional<SearchLine> parsed = parse_search_line(line);
            ASSERT_TRUE(parsed) << line;
            if (parsed->kind == SearchLineKind::BESTMOVE && parsed->moves[0] != "0000") {
                EXPECT_EQ(first_illegal_move(c.position, parsed->moves), "") << line;
            }
        }
    }
    quit_cleanly(engine);
}

}  // namespace
