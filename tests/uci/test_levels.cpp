// Playing levels through the binary: UCI_LimitStrength with UCI_Elo caps the
// nodes, searches several lines and plays one of them, legally and the same
// way for the same seed; analysis and a bare king opponent get the full search.
#include <gtest/gtest.h>

#include <set>

#include "engine_process.h"
#include "search_lines.h"
#include "strength.h"

namespace {

using namespace std::chrono_literals;

const std::string MIDDLEGAME = "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7";
const std::string ROOK_AGAINST_KING = "fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1";

// The root moves of the pv lines, and the largest node count shown.
struct LevelSearch {
    std::set<std::string> roots;
    std::set<int> numbers;
    uint64_t nodes = 0;
    std::string bestmove;
};

LevelSearch read_level_search(const std::vector<std::string>& lines, const std::string& position) {
    LevelSearch search;
    for (const std::string& text : lines) {
        std::optional<SearchLine> line = parse_search_line(text);
        if (!line) continue;
        if (line->kind == SearchLineKind::PV) {
            search.roots.insert(line->moves[0]);
            search.numbers.insert(line->multipv);
            EXPECT_EQ(first_illegal_move(position, line->moves), "") << text;
        }
        if (line->kind == SearchLineKind::PV || line->kind == SearchLineKind::TIME)
            search.nodes = std::max(search.nodes, line->nodes);
        if (line->kind == SearchLineKind::BESTMOVE) search.bestmove = line->moves[0];
    }
    EXPECT_EQ(first_illegal_move(position, {search.bestmove}), "") << position;
    return search;
}

TEST(Levels, ALevelCapsItsNodesAndPlaysOneOfItsLines) {
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 800");
    // A depth that the cap of the lowest level cuts short.
    const uint64_t budget = strength_level(STRENGTH_ELO_MIN).nodes;
    LevelSearch capped = read_level_search(run_go(engine, MIDDLEGAME, "go depth 30"), MIDDLEGAME);
    EXPECT_LE(capped.nodes, budget);
    EXPECT_EQ(capped.numbers, (std::set<int>{1, 2, 3, 4}));
    EXPECT_TRUE(capped.roots.count(capped.bestmove)) << capped.bestmove;
    // Analysis is not capped.
    engine.send("position " + MIDDLEGAME);
    engine.send("go infinite");
    std::vector<std::string> lines = engine.read_for(300ms);
    engine.send("stop");
    ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
    EXPECT_GT(read_level_search(lines, MIDDLEGAME).nodes, 5000u);
    // Nor is a won ending against a bare king: one line, the best.
    LevelSearch rook = read_level_search(run_go(engine, ROOK_AGAINST_KING, "go depth 7"), ROOK_AGAINST_KING);
    EXPECT_EQ(rook.numbers, std::set<int>{0});
    EXPECT_GT(rook.nodes, budget);
    quit_cleanly(engine);
}

TEST(Levels, ATimedMoveWaitsTheWholePauseItsLevelDrew) {
    // The level's numbers, replayed: each move draws its line, then its
    // pause. The search stopping itself at the node cap must not cut the
    // pause short; only stop, the clock and quit do. (A lower bound on the
    // time: a slow machine can only add to it.)
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 800");
    StrengthLevel level = strength_level(800);
    uint64_t state = strength_seed(800);
    uint64_t expected = 0;
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 4; ++k) {
        strength_next(&state);
        expected += strength_pause(&level, &state);
        EXPECT_EQ(count_bestmoves(run_go(engine, MIDDLEGAME, "go movetime 5000")), 1u);
    }
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GT(expected, 0u);
    EXPECT_GE(uint64_t(waited.count()), expected);
    quit_cleanly(engine);
}

TEST(Levels, StopAndQuitEndThePauseBeforeATimedMove) {
    // The lowest level's node budget is spent at once; the move then waits
    // up to its pause, which stop ends with the one bestmove.
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 800");
    for (int k = 0; k < 3; ++k) {
        engine.send("position " + MIDDLEGAME);
        engine.send("go wtime 60000 btime 60000");
        std::vector<std::string> lines = engine.read_for(std::chrono::milliseconds(20 * k));
        engine.send("stop");
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        EXPECT_EQ(count_bestmoves(lines), 1u) << engine.transcript();
    }
    engine.send("position " + MIDDLEGAME);
    engine.send("go wtime 60000 btime 60000");
    quit_cleanly(engine);
}

// The bestmoves of a level over a game's worth of positions: the moves of
// one line, each position searched from the position before it.
std::vector<std::string> level_moves(EngineProcess& engine) {
    std::vector<std::string> played;
    std::string moves;
    for (int ply = 0; ply < 12; ++ply) {
        std::string position = "startpos" + (moves.empty() ? "" : " moves" + moves);
        LevelSearch search = read_level_search(run_go(engine, position, "go depth 40"), position);
        played.push_back(search.bestmove);
        moves += " " + search.bestmove;
    }
    return played;
}

TEST(Levels, TheSameSeedPlaysTheSameMovesWithAnyThreads) {
    EngineProcess first, second, threaded;
    threaded.send("setoption name Threads value 2");
    for (EngineProcess* engine : {&first, &second, &threaded}) {
        engine->send("setoption name UCI_LimitStrength value true");
        engine->send("setoption name UCI_Elo value 1000");
    }
    std::vector<std::string> game = level_moves(first);
    EXPECT_EQ(level_moves(second), game);
    // A level searches with one thread whatever Threads says.
    EXPECT_EQ(level_moves(threaded), game);
    quit_cleanly(threaded);
    // ucinewgame and setting the rating again start the same numbers (the
    // table, which orders the moves, is cleared as well).
    first.send("setoption name Clear Hash");
    first.send("ucinewgame");
    EXPECT_EQ(level_moves(first), game);
    second.send("setoption name Clear Hash");
    second.send("setoption name UCI_Elo value 1000");
    EXPECT_EQ(level_moves(second), game);
    quit_cleanly(first);
    quit_cleanly(second);
}

}  // namespace
