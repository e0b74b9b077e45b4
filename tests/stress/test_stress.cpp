// Stress test through the binary: minutes of random command interleavings
// (every kind of go, go ponder and ponderhit among them, stop, isready,
// position, setoption, debug, ucinewgame, uci, and odd bytes, and Threads
// under VANTROC_STRESS_THREADS), checking
// every search's output and that the engine stays alive. Runs only with
// VANTROC_LONG=1 (make check-long).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "move.h"
#include "search_lines.h"

namespace {

// A go the engine has not answered yet: its position and the pv lines it shows.
struct PendingSearch {
    std::string position;
    size_t pv_count;
    std::vector<std::string> lines;
    bool level;  // UCI_LimitStrength was on: more lines, and any of them may be played
};

// Everything the driver knows about the engine it talks to.
struct StressState {
    EngineProcess* engine = nullptr;
    std::mt19937_64 random;
    std::vector<std::string> fens;
    std::string position = "startpos";  // last position command's text
    int legal_moves = 20;               // legal moves in that position
    int multipv = 1;
    bool level = false;  // UCI_LimitStrength
    int threads = 1;     // most search threads set (VANTROC_STRESS_THREADS)
    std::deque<PendingSearch> searches;
    long gos = 0;
    long bestmoves = 0;
    long readyoks = 0;
    long commands = 0;
};

// A number in [low, high].
int64_t pick(StressState& state, int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(state.random);
}

// Environment value as a number, or the fallback.
int64_t env_number(const char* name, int64_t fallback) {
    const char* value = getenv(name);
    return value && *value ? strtoll(value, nullptr, 10) : fallback;
}

// The FENs of the perft suite (all legal positions).
std::vector<std::string> load_fens() {
    std::vector<std::string> fens;
    std::ifstream file(std::string(VANTROC_SOURCE_DIR) + "/tests/moves/perft.epd");
    std::string line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '#') fens.push_back(line.substr(0, line.find(';')));
    for (std::string& fen : fens)
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
    return fens;
}

// Plays up to `plies` random legal moves with the engine's own generator and
// returns the position command's text; *legal gets the legal moves at the end.
std::string random_game(StressState& state, int plies, bool knight_shuffle, int* legal) {
    std::string text;
    Position* position = position_new();
    if (knight_shuffle || state.fens.empty() || pick(state, 0, 2) == 0) {
        text = "startpos";
    } else {
        text = "fen " + state.fens[size_t(pick(state, 0, int64_t(state.fens.size()) - 1))];
        EXPECT_EQ(position_set_fen(position, text.c_str() + 4), nullptr) << text;
    }
    text += " moves";
    if (knight_shuffle) {
        // 1 200 plies of knights going out and back: a legal, drawn game.
        static const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        for (int k = 0; k < 1200; ++k) {
            MoveList list;
            movegen_all(position, &list);
            for (int i = 0; i < list.count; ++i) {
                char name[6];
                move_to_text(list.moves[i], name);
                if (std::string(name) == shuffle[k % 4]) {
                    EXPECT_TRUE(move_make(position, list.moves[i]));
                    break;
                }
            }
            text += std::string(" ") + shuffle[k % 4];
        }
    }
    *legal = 0;
    for (int k = 0; k <= plies; ++k) {
        MoveList list;
        movegen_all(position, &list);
        std::vector<Move> moves;
        for (int i = 0; i < list.count; ++i)
            if (move_make(position, list.moves[i])) {
                move_unmake(position);
                moves.push_back(list.moves[i]);
            }
        *legal = int(moves.size());
        if (k == plies || moves.empty()) break;
        Move m = moves[size_t(pick(state, 0, int64_t(moves.size()) - 1))];
        move_make(position, m);
        char name[6];
        move_to_text(m, name);
        text += std::string(" ") + name;
    }
    position_free(position);
    return text;
}

// Files one output line: search lines go to the oldest unanswered go.
void take_line(StressState& state, const std::string& line) {
    if (line == "readyok") {
        ++state.readyoks;
        return;
    }
    if (!parse_search_line(line)) {
        // Malformed info or bestmove lines are the search checker's business.
        if (line.rfind("info", 0) != 0 && line.rfind("bestmove", 0) != 0) return;
    }
    if (state.searches.empty()) {
        ADD_FAILURE() << "search output with no go waiting: " << line;
        return;
    }
    PendingSearch& search = state.searches.front();
    search.lines.push_back(line);
    if (line.rfind("bestmove", 0) != 0) return;
    ++state.bestmoves;
    if (search.level) {
        // A level's lines depend on its rating and the position; its move
        // must still be legal, or 0000 with no legal move.
        std::string move = line.substr(9, line.find(' ', 9) - 9);
        if (search.pv_count == 0) EXPECT_EQ(move, "0000") << line << " in " << search.position;
        else EXPECT_EQ(first_illegal_move(search.position, {move}), "") << line << " in " << search.position;
    } else {
        SearchSummary summary = check_search_output(search.lines, search.position, search.pv_count);
        EXPECT_EQ(summary.bestmove == "0000", search.pv_count == 0) << line << " in " << search.position;
    }
    state.searches.pop_front();
}

// Reads whatever output is there without waiting.
void drain(StressState& state) {
    while (std::optional<std::string> line = state.engine->read_line(0ms)) take_line(state, *line);
}

// Sends isready and reads up to its readyok, filing the lines before it.
bool sync(StressState& state) {
    state.engine->send("isready");
    long before = state.readyoks;
    while (state.readyoks == before) {
        std::optional<std::string> line = state.engine->read_line();
        if (!line) return false;
        take_line(state, *line);
    }
    return true;
}

// Sends a command line, sometimes with a CR LF line end.
void send(StressState& state, const std::string& line) {
    ++state.commands;
    if (pick(state, 0, 9) == 0) state.engine->send_raw(line + "\r\n");
    else state.engine->send(line);
}

// Sends one random go and records what its output must look like.
void random_go(StressState& state) {
    static const char* const clocks[] = {"",
                                         "wtime 0",
                                         "wtime -50 btime -50",
                                         "wtime 300 btime 300 winc 10 binc 10",
                                         "btime 2000 wtime 100 movestogo 0",
                                         "wtime 5000 btime 5000 movestogo 3",
                                         "wtime 1000 btime 20 winc 100 binc 100 movestogo -4"};
    std::string line;
    switch (pick(state, 0, 7)) {
    case 0: line = "go depth " + std::to_string(pick(state, 0, 6)); break;
    case 1: line = "go nodes " + std::to_string(pick(state, 0, 30000)); break;
    case 2: line = "go movetime " + std::to_string(pick(state, 0, 300)); break;
    case 3: line = "go infinite"; break;
    case 4: line = "go mate " + std::to_string(pick(state, 1, 5)); break;
    // A third of the clock searches ponder, until ponderhit or stop.
    case 5: line = std::string(pick(state, 0, 2) == 0 ? "go ponder " : "go ") + clocks[pick(state, 0, 6)]; break;
    case 6: line = pick(state, 0, 1) ? "go depth" : "go nodes x"; break;
    default: line = "go movetime " + std::to_string(pick(state, 0, 20)); break;
    }
    // A running search ends with its bestmove before the new one starts.
    size_t pv_count = size_t(std::min(state.multipv, state.legal_moves));
    state.searches.push_back({state.position, pv_count, {}, state.level});
    ++state.gos;
    send(state, line);
}

// Sends a line of odd bytes the engine must shrug off.
void random_odd_input(StressState& state) {
    ++state.commands;
    std::string bytes;
    switch (pick(state, 0, 5)) {
    case 0: {
        // Garbage that starts with a byte no command starts with.
        bytes.push_back('\x01');
        int64_t length = pick(state, 0, 200);
        for (int64_t k = 0; k < length; ++k) {
            char c = char(pick(state, 0, 255));
            bytes += c == '\n' ? ' ' : c;
            // NUL and CR end a line too: the next one must not start a command either.
            if (c == '\0' || c == '\r') bytes += '\x01';
        }
        bytes += '\n';
        break;
    }
    case 1: bytes = std::string(size_t(pick(state, 0, 20)), ' ') + "\t\r\n\n \n"; break;
    case 2: bytes = std::string(100000, char('a' + pick(state, 0, 25))) + "\n"; break;
    // Lines cut by NULs; the last NUL runs into whatever is sent next.
    case 3: bytes = std::string("\0\x01x\0\0\x01\0y\n\0\n\0", 12); break;
    case 4: bytes = "position startpos moves" + std::string(100000, ' ') + "\n"; break;
    default: bytes = "\r\n"; break;
    }
    if (bytes.rfind("position", 0) == 0) {
        state.position = "startpos moves";
        state.legal_moves = 20;
    }
    state.engine->send_raw(bytes);
    // The reply repeats the long word; the engine must still answer isready after it.
    if (bytes.size() > 1000 && bytes[0] != 'p') {
        EXPECT_TRUE(sync(state)) << "no readyok";
    }
}

// Carries out one random action.
void random_action(StressState& state) {
    int64_t kind = pick(state, 0, 99);
    if (kind < 30) {
        random_go(state);
    } else if (kind < 42) {
        send(state, "stop");
    } else if (kind < 52) {
        ASSERT_TRUE(sync(state)) << "no readyok\n" << state.engine->transcript();
    } else if (kind < 68) {
        bool knights = pick(state, 0, 40) == 0;
        state.position = random_game(state, int(pick(state, 0, 120)), knights, &state.legal_moves);
        send(state, "position " + state.position);
    } else if (kind < 74) {
        static const int sizes[] = {1, 2, 8, 16, 64, 256};
        send(state, "setoption name Hash value " + std::to_string(sizes[pick(state, 0, 5)]));
    } else if (kind < 80) {
        state.multipv = int(pick(state, 1, 4));
        send(state, "setoption name MultiPV value " + std::to_string(state.multipv));
    } else if (kind == 80) {
        send(state, "setoption name Clear Hash");
    } else if (kind == 81) {
        send(state, "setoption name Move Overhead value " + std::to_string(pick(state, 0, 200)));
    } else if (kind == 82) {
        static const char* const ponder[] = {"ponderhit", "ponderhit", "setoption name Ponder value true",
                                             "setoption name Ponder value false"};
        send(state, ponder[pick(state, 0, 3)]);
    } else if (kind == 83) {
        // Playing levels: on, off, or another rating (which may pause a timed move).
        int64_t choice = pick(state, 0, 3);
        state.level = choice == 0 ? true : choice == 1 ? false : state.level;
        if (choice < 2)
            send(state, std::string("setoption name UCI_LimitStrength value ") + (state.level ? "true" : "false"));
        else send(state, "setoption name UCI_Elo value " + std::to_string(pick(state, 700, 2000)));
    } else if (kind < 84 || state.threads == 1) {
        send(state, "debug");
    } else if (kind < 85) {
        send(state, "setoption name Threads value " + std::to_string(pick(state, 1, state.threads)));
    } else if (kind < 89) {
        send(state, "ucinewgame");
    } else if (kind < 91) {
        send(state, "uci");
    } else {
        random_odd_input(state);
    }
}

TEST(Stress, RandomCommandInterleavings) {
    if (env_number("VANTROC_LONG", 0) != 1) GTEST_SKIP() << "runs with VANTROC_LONG=1 (make check-long)";
    const int64_t seconds = env_number("VANTROC_STRESS_SECONDS", 150);
    const uint64_t seed = uint64_t(env_number("VANTROC_STRESS_SEED", int64_t(std::random_device{}())));
    std::cout << "stress: " << seconds << " s, VANTROC_STRESS_SEED=" << seed << std::endl;
    // VANTROC_STRESS_THREADS=N searches with N threads, and sets Threads 1..N now and then.
    EngineProcess engine;
    StressState state;
    state.engine = &engine;
    state.random.seed(seed);
    state.fens = load_fens();
    ASSERT_FALSE(state.fens.empty());
    state.threads = int(env_number("VANTROC_STRESS_THREADS", 1));
    if (state.threads > 1) send(state, "setoption name Threads value " + std::to_string(state.threads));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && !testing::Test::HasFailure()) {
        random_action(state);
        drain(state);
        if (pick(state, 0, 3) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(pick(state, 0, 40)));
    }
    // Every go has its bestmove once the last search is stopped.
    send(state, "stop");
    ASSERT_TRUE(sync(state)) << "no readyok\n" << engine.transcript();
    EXPECT_TRUE(state.searches.empty()) << state.searches.size() << " go without bestmove\n" << engine.transcript();
    EXPECT_EQ(state.gos, state.bestmoves);
    send(state, "quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
    std::cout << "stress: " << state.commands << " commands, " << state.gos << " go, " << state.bestmoves
              << " bestmove, " << state.readyoks << " readyok" << std::endl;
}

}  // namespace
