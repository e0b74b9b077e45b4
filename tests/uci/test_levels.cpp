// Playing levels through the binary: UCI_LimitStrength with UCI_Elo caps the
// nodes, searches several lines and plays one of them, legally and the same
// way for the same seed; analysis and a bare king opponent get the full search.
#include <gtest/gtest.h>

#include <optional>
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

TEST(Levels, EveryRatingPlaysOneOfItsLinesUnderEveryLimit) {
    // Each rating (the default among them) under each kind of limit, timed
    // ones with whatever pause the level draws: a legal move, one of the
    // lines it printed, within its node budget (and the few nodes counted
    // as the search unwinds once past it).
    const char* gos[] = {"go depth 4", "go nodes 2000", "go movetime 100", "go wtime 4000 btime 4000"};
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    for (int elo = STRENGTH_ELO_MIN; elo <= STRENGTH_ELO_MAX; elo += 100) {
        // 1900 is the default: the last round sets nothing.
        if (elo < STRENGTH_ELO_MAX) engine.send("setoption name UCI_Elo value " + std::to_string(elo));
        const uint64_t budget = strength_level(elo).nodes;
        for (const char* go : gos) {
            SCOPED_TRACE(std::to_string(elo) + " " + go);
            LevelSearch search = read_level_search(run_go(engine, MIDDLEGAME, go), MIDDLEGAME);
            EXPECT_TRUE(search.roots.count(search.bestmove)) << search.bestmove;
            EXPECT_LE(search.nodes, budget + 64);
            EXPECT_GE(search.numbers.size(), 2u);
        }
    }
    quit_cleanly(engine);
}

// The pauses level 800 draws for its first moves from its seed: each move
// draws its line, then its pause.
std::vector<uint32_t> level_pauses(int elo, int moves) {
    StrengthLevel level = strength_level(elo);
    uint64_t state = strength_seed(elo);
    std::vector<uint32_t> pauses;
    for (int k = 0; k < moves; ++k) {
        strength_next(&state);
        pauses.push_back(strength_pause(&level, &state));
    }
    return pauses;
}

TEST(Levels, ATimedMoveWaitsTheWholePauseItsLevelDrew) {
    // The search stopping itself at the node cap must not cut the pause
    // short; only stop, the clock and quit do. After ponderhit the move
    // waits its pause too, timed from ponderhit. (Lower bounds on the time:
    // a slow machine can only add to it.)
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 800");
    std::vector<uint32_t> pauses = level_pauses(800, 8);
    double waited[2] = {0, 0};
    uint64_t expected[2] = {0, 0};
    for (int k = 0; k < 8; ++k) {
        const bool ponder = k % 2 == 1;
        engine.send("position " + MIDDLEGAME);
        std::vector<std::string> lines;
        if (ponder) {
            engine.send("go ponder wtime 60000 btime 60000");
            lines = engine.read_for(200ms);
            EXPECT_EQ(count_bestmoves(lines), 0u);
        }
        auto start = std::chrono::steady_clock::now();
        engine.send(ponder ? "ponderhit" : "go movetime 5000");
        ASSERT_TRUE(engine.read_until(is_bestmove, &lines)) << engine.transcript();
        waited[ponder] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        expected[ponder] += pauses[size_t(k)];
    }
    for (int ponder : {0, 1}) {
        SCOPED_TRACE(ponder ? "after ponderhit" : "after go");
        EXPECT_GT(expected[ponder], 400u);
        EXPECT_GE(waited[ponder], double(expected[ponder]));
    }
    quit_cleanly(engine);
}

// Sends the go line, then after `delay` the command ("" none), and returns
// the milliseconds from the later of that command and the search's last
// line to the bestmove: what is left of the answer once the search is done,
// the part a level's pause takes. A slow search (a sanitizer build) or a
// slow exit is thus left out. 0 when the bestmove came before the command.
double pause_time(EngineProcess& engine, const std::string& go, std::chrono::milliseconds delay,
                  const std::string& command, std::vector<std::string>* lines) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point sent = Clock::now();
    engine.send(go);
    Clock::time_point last = sent;
    bool command_sent = command.empty();
    for (;;) {
        std::optional<std::string> line;
        if (!command_sent) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(delay - (Clock::now() - sent));
            if (left.count() <= 0) {
                engine.send(command);
                last = std::max(last, Clock::now());
                command_sent = true;
                continue;
            }
            line = engine.read_line(left);
            if (!line) continue;
        } else {
            line = engine.read_line();
            if (!line) {
                ADD_FAILURE() << "no bestmove" << engine.transcript();
                return 0;
            }
        }
        lines->push_back(*line);
        if (is_bestmove(*line)) {
            if (!command_sent) return 0;
            return std::chrono::duration<double, std::milli>(Clock::now() - last).count();
        }
        last = Clock::now();
    }
}

TEST(Levels, StopQuitAndTheClockEndThePauseAtOnce) {
    // The lowest level's node budget is spent at once; the move then waits
    // up to its pause, which stop (100 ms into a 900 ms budget), the clock
    // (go movetime 1) and quit end at once: counted from the search's end,
    // each kind takes less than half the pauses it ended, which a pause
    // waited out would pass.
    std::vector<uint32_t> pauses = level_pauses(800, 8);
    EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 800");
    double waited[2] = {0, 0};
    double drawn[2] = {0, 0};
    for (int k = 0; k < 8; ++k) {
        const bool by_stop = k % 2 == 0;
        engine.send("position " + MIDDLEGAME);
        std::vector<std::string> lines;
        if (by_stop) {
            waited[0] += pause_time(engine, "go wtime 60000 btime 60000", 100ms, "stop", &lines);
        } else {
            waited[1] += pause_time(engine, "go movetime 1", 0ms, "", &lines);
        }
        drawn[by_stop ? 0 : 1] += pauses[size_t(k)];
        ASSERT_TRUE(engine.sync(&lines)) << engine.transcript();
        EXPECT_EQ(count_bestmoves(lines), 1u) << engine.transcript();
    }
    EXPECT_LT(waited[0], drawn[0] / 2) << "stop";
    EXPECT_LT(waited[1], drawn[1] / 2) << "the clock";
    quit_cleanly(engine);
    // quit, in two fresh engines during their first pause (581 ms): the
    // bestmove comes at once, then the process ends.
    double quit_waited = 0;
    for (int k = 0; k < 2; ++k) {
        EngineProcess quitting;
        quitting.send("setoption name UCI_LimitStrength value true");
        quitting.send("setoption name UCI_Elo value 800");
        quitting.send("position " + MIDDLEGAME);
        std::vector<std::string> lines;
        quit_waited += pause_time(quitting, "go wtime 60000 btime 60000", 100ms, "quit", &lines);
        EXPECT_EQ(quitting.wait_exit(), 0) << quitting.transcript();
    }
    EXPECT_LT(quit_waited, double(pauses[0])) << "quit";
}

TEST(Levels, ThePonderMoveIsTheReplyInTheLinePlayed) {
    // Level 800 often plays another line than the best; the reply it then
    // expects is that line's, as its last report of it shows. From the
    // middlegame (in the opening the lines mostly share their reply) some
    // of the lines played expect another reply than the best line.
    EngineProcess engine;
    engine.send("setoption name Ponder value true");
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 800");
    std::string moves;
    int other_replies = 0;
    for (int ply = 0; ply < 12; ++ply) {
        std::string position = MIDDLEGAME + (moves.empty() ? "" : " moves" + moves);
        std::vector<std::string> lines = run_go(engine, position, "go depth 40");
        LevelSearch search = read_level_search(lines, position);
        std::optional<SearchLine> best, played;
        std::string ponder;
        for (const std::string& text : lines) {
            std::optional<SearchLine> line = parse_search_line(text);
            if (!line) continue;
            if (line->kind == SearchLineKind::PV && line->multipv == 1) best = line;
            if (line->kind == SearchLineKind::PV && line->moves[0] == search.bestmove) played = line;
            if (line->kind == SearchLineKind::BESTMOVE && line->moves.size() > 1) ponder = line->moves[1];
        }
        ASSERT_TRUE(best && played) << position;
        std::string reply = played->moves.size() > 1 ? played->moves[1] : "";
        if (best->moves.size() > 1 && best->moves[1] != reply) ++other_replies;
        EXPECT_EQ(ponder, reply) << position;
        moves += " " + search.bestmove;
    }
    EXPECT_GT(other_replies, 0);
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
