// The engine behind polyglot, the UCI-to-xboard adapter that real GUIs use:
// a short game in xboard protocol, with legal moves, thinking times that
// agree with the wall clock, and no complaint from the adapter; analysis of
// a position with a single legal move, and of one with a move excluded; a
// mate shown as a mate; a game with pondering on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine_process.h"
#include "search_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

// The polyglot binary (Debian installs it in /usr/games), or empty.
std::string find_polyglot() {
    for (const char* path : {"/usr/games/polyglot", "/usr/bin/polyglot", "/usr/local/bin/polyglot"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

// A thinking line as polyglot prints it: depth, score, time in centiseconds,
// nodes, then the moves in SAN (after a tab when more numbers come first).
struct Thinking {
    int depth = 0;
    long score = 0;  // centipawns; a mate in N is 100000 + N, being mated -100000 - N
    long centiseconds = -1;
    long long nodes = 0;
    std::vector<std::string> moves;  // without the ! or ? that marks a bound
};

// Parses a thinking line; nothing when the line is not one.
std::optional<Thinking> parse_thinking(const std::string& line) {
    std::istringstream in(line);
    Thinking t;
    if (!(in >> t.depth >> t.score >> t.centiseconds >> t.nodes)) return std::nullopt;
    size_t tab = line.find('\t');
    std::streamoff at = in.tellg();  // -1 when the line ended with the nodes
    std::istringstream pv(tab != std::string::npos ? line.substr(tab + 1) : at < 0 ? "" : line.substr(size_t(at)));
    for (std::string move; pv >> move;) {
        while (!move.empty() && (move.back() == '!' || move.back() == '?')) move.pop_back();
        t.moves.push_back(move);
    }
    return t;
}

// The first move of a thinking line, or empty.
std::string first_move(const Thinking& t) { return t.moves.empty() ? "" : t.moves[0]; }

// The piece letter on a square ("e1") of a FEN's board, or 0 when it is empty.
char piece_on(const std::string& fen, const std::string& square) {
    int file = 0;
    int rank = 7;
    for (char c : fen) {
        if (c == ' ') break;
        if (c == '/') {
            --rank;
            file = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            file += c - '0';
        } else {
            if (rank == square[1] - '1' && file == square[0] - 'a') return c;
            ++file;
        }
    }
    return 0;
}

// The legal move, in coordinate form, that a SAN move names in the position;
// empty when none or several fit.
std::string coordinate_move(const std::string& fen, std::string san) {
    while (!san.empty() && std::strchr("+#!?", san.back())) san.pop_back();
    char promotion = 0;
    if (size_t equals = san.find('='); equals != std::string::npos && equals + 1 < san.size()) {
        promotion = char(std::tolower(static_cast<unsigned char>(san[equals + 1])));
        san.erase(equals);
    }
    bool castles = san.rfind("O-O", 0) == 0;
    if (!castles && san.size() < 2) return "";
    char piece = castles || std::isupper(static_cast<unsigned char>(san[0])) ? (castles ? 'K' : san[0]) : 'P';
    // Castling: the king goes from the e-file to the g- or c-file.
    std::string target = castles ? (san == "O-O" ? "g" : "c") : san.substr(san.size() - 2);
    std::string hints = castles ? "" : san.substr(piece == 'P' ? 0 : 1, san.size() - 2 - (piece == 'P' ? 0 : 1));
    std::vector<std::string> found;
    for (const std::string& move : legal_moves("fen " + fen)) {
        if (std::toupper(static_cast<unsigned char>(piece_on(fen, move.substr(0, 2)))) != piece) continue;
        if (castles ? move[0] != 'e' || move[2] != target[0] : move.substr(2, 2) != target) continue;
        if ((move.size() > 4 ? move[4] : 0) != promotion) continue;
        bool fits = true;
        for (char h : hints)
            if ((h >= 'a' && h <= 'h' && move[0] != h) || (h >= '1' && h <= '8' && move[1] != h)) fits = false;
        if (fits) found.push_back(move);
    }
    return found.size() == 1 ? found[0] : "";
}

// Whether polyglot reports a problem on this line.
bool is_complaint(const std::string& line) {
    for (const char* prefix : {"Error", "Illegal move", "tellusererror", "telluser", "PolyGlot: error"})
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// Starts a one-minute game as xboard does, the engine to play White, with
// pondering on when hard; the lines up to the end of the features go to `lines`.
void start_game(EngineProcess& adapter, bool hard, std::vector<std::string>* lines) {
    adapter.send("xboard");
    adapter.send("protover 2");
    ASSERT_TRUE(adapter.read_until_prefix("feature done=1", lines)) << adapter.transcript();
    adapter.send("new");
    if (hard) adapter.send("hard");
    adapter.send("level 0 1 0");
    adapter.send("post");
}

TEST(Polyglot, PlaysLegalMovesWithThinkingTimesInCentiseconds) {
    std::string polyglot = find_polyglot();
    ASSERT_FALSE(polyglot.empty()) << "polyglot is not installed (scripts/install-deps installs it)";
    EngineProcess adapter({polyglot, "-noini", "-ec", VANTROC_BINARY});
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(start_game(adapter, false, &lines));
    std::string game = "startpos moves";
    long most_centiseconds = 0;
    const int engine_moves = 3;
    for (int n = 0; n < engine_moves; ++n) {
        SCOPED_TRACE(game);
        adapter.send("time " + std::to_string(6000 - 100 * n));
        adapter.send("otim 6000");
        Clock::time_point start = Clock::now();
        adapter.send(n == 0 ? std::string("go") : "usermove " + game.substr(game.rfind(' ') + 1));
        std::optional<std::string> move;
        while (!move) {
            std::optional<std::string> line = adapter.read_line();
            ASSERT_TRUE(line) << adapter.transcript();
            long elapsed_cs = long(std::chrono::duration<double>(Clock::now() - start).count() * 100);
            ASSERT_FALSE(is_complaint(*line)) << *line << adapter.transcript();
            if (line->rfind("move ", 0) == 0) {
                move = line->substr(5);
            } else if (std::optional<Thinking> t = parse_thinking(*line)) {
                // Never more time than has passed since go (one centisecond for rounding).
                EXPECT_LE(t->centiseconds, elapsed_cs + 1) << *line;
                most_centiseconds = std::max(most_centiseconds, t->centiseconds);
            }
        }
        ASSERT_EQ(first_illegal_move(game, {*move}), "") << "illegal engine move " << *move;
        game += " " + *move;
        // Black answers with its first legal move.
        std::vector<std::string> replies = legal_moves(game);
        ASSERT_FALSE(replies.empty());
        game += " " + replies[0];
    }
    // Each move thinks for about 0.9 s of the minute: lines well past 0.1 s
    // show up (times read in seconds or as a fraction would stay near 0).
    EXPECT_GE(most_centiseconds, 10);
    adapter.send("quit");
    EXPECT_EQ(adapter.wait_exit(), 0) << adapter.transcript();
    for (const std::string& line : adapter.take_pending_lines()) EXPECT_FALSE(is_complaint(line)) << line;
    EXPECT_EQ(adapter.error_output(), "");
}

// Analysis in xboard protocol: with a single legal move the engine still
// shows a line for it; with the best move excluded (which polyglot turns
// into go searchmoves with the other moves), the lines show other moves; a
// mate shows as xboard's mate score (#N in its window) with a line that
// ends in the mate.
TEST(Polyglot, AnalysesAForcedMoveAndLeavesOutAnExcludedMove) {
    std::string polyglot = find_polyglot();
    ASSERT_FALSE(polyglot.empty()) << "polyglot is not installed (scripts/install-deps installs it)";
    auto is_thinking = [](const std::string& line) { return parse_thinking(line).has_value(); };
    // Starts analysing the position; lines up to the first thinking line go to `lines`.
    auto start_analysis = [&](EngineProcess& adapter, const std::string& fen, std::vector<std::string>* lines) {
        adapter.send("xboard");
        adapter.send("protover 2");
        ASSERT_TRUE(adapter.read_until_prefix("feature done=1", lines)) << adapter.transcript();
        adapter.send("new");
        adapter.send("force");
        adapter.send("post");
        adapter.send("setboard " + fen);
        adapter.send("analyze");
        ASSERT_TRUE(adapter.read_until(is_thinking, lines)) << adapter.transcript();
    };
    // Leaves analysis and the adapter; the lines it printed until then go to `lines`.
    auto finish = [](EngineProcess& adapter, std::vector<std::string>* lines) {
        adapter.send("exit");
        adapter.send("quit");
        EXPECT_EQ(adapter.wait_exit(), 0) << adapter.transcript();
        for (const std::string& line : adapter.take_pending_lines()) lines->push_back(line);
        for (const std::string& line : *lines) EXPECT_FALSE(is_complaint(line)) << line;
        EXPECT_EQ(adapter.error_output(), "");
    };
    {
        SCOPED_TRACE("one legal move: 1.Rh1+ Kg8");
        EngineProcess adapter({polyglot, "-noini", "-ec", VANTROC_BINARY});
        std::vector<std::string> lines;
        ASSERT_NO_FATAL_FAILURE(start_analysis(adapter, "8/7k/5K2/8/8/8/8/7R b - - 1 1", &lines));
        finish(adapter, &lines);
        for (const std::string& line : lines)
            if (std::optional<Thinking> t = parse_thinking(line)) {
                EXPECT_EQ(first_move(*t), "Kg8") << line;
            }
    }
    for (const auto& [fen, mate] : {std::pair<std::string, long>{"8/7k/5K2/8/8/8/8/6R1 w - - 0 1", 100003},
                                    std::pair<std::string, long>{"8/7k/5K2/8/8/8/8/7R b - - 1 1", -100002}}) {
        SCOPED_TRACE("a mate: " + fen);
        EngineProcess adapter({polyglot, "-noini", "-ec", VANTROC_BINARY});
        std::vector<std::string> lines;
        ASSERT_NO_FATAL_FAILURE(start_analysis(adapter, fen, &lines));
        auto is_mate = [](const std::string& line) {
            std::optional<Thinking> t = parse_thinking(line);
            return t && (t->score >= 100000 || t->score <= -100000);
        };
        ASSERT_TRUE(is_mate(lines.back()) || adapter.read_until(is_mate, &lines)) << adapter.transcript();
        std::optional<Thinking> t = parse_thinking(lines.back());
        EXPECT_EQ(t->score, mate) << lines.back();
        EXPECT_EQ(t->moves.size(), size_t(mate > 0 ? 2 * (mate - 100000) - 1 : 2 * (-100000 - mate))) << lines.back();
        EXPECT_EQ(t->moves.back().back(), '#') << lines.back();
        finish(adapter, &lines);
    }
    {
        const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R1BQK2R w KQ - 0 9";
        SCOPED_TRACE(fen);
        EngineProcess adapter({polyglot, "-noini", "-ec", VANTROC_BINARY});
        std::vector<std::string> lines;
        ASSERT_NO_FATAL_FAILURE(start_analysis(adapter, fen, &lines));
        // A few iterations in, the latest line's first move is the best.
        constexpr int DEPTH = 4;
        ASSERT_TRUE(adapter.read_until(
            [](const std::string& line) {
                std::optional<Thinking> t = parse_thinking(line);
                return t && t->depth >= DEPTH;
            },
            &lines))
            << adapter.transcript();
        std::string best = first_move(*parse_thinking(lines.back()));
        std::string excluded = coordinate_move(fen, best);
        ASSERT_NE(excluded, "") << "no legal move " << best;
        adapter.send("exclude " + excluded);
        // Lines of the search before the exclusion may still come; the one
        // after it starts again at a lower depth. Read until it too is a few
        // iterations in.
        size_t restart = 0;  // the index of its first line
        int depth = parse_thinking(lines.back())->depth;
        ASSERT_TRUE(adapter.read_until(
            [&](const std::string& line) {
                std::optional<Thinking> t = parse_thinking(line);
                if (!t) return false;
                if (restart == 0 && t->depth < depth) restart = lines.size() - 1;
                depth = t->depth;
                return restart > 0 && t->depth >= DEPTH;
            },
            &lines))
            << adapter.transcript();
        finish(adapter, &lines);
        for (size_t k = restart; k < lines.size(); ++k)
            if (std::optional<Thinking> t = parse_thinking(lines[k])) {
                EXPECT_NE(first_move(*t), best) << lines[k];
            }
    }
}

// The lines of polyglot's log that pass between it and the engine, without
// their time stamps ("Adapter->Engine: go ...", "Engine->Adapter: bestmove ...").
std::vector<std::string> engine_traffic(const std::string& log_path) {
    std::ifstream log(log_path);
    std::vector<std::string> traffic;
    for (std::string line; std::getline(log, line);) {
        size_t at = line.find("Adapter->Engine: ");
        if (at == std::string::npos) at = line.find("Engine->Adapter: ");
        if (at != std::string::npos) traffic.push_back(line.substr(at));
    }
    return traffic;
}

// The reply the engine's latest bestmove line expects, from the log; empty
// when there is no bestmove yet or the latest names no reply.
std::string latest_ponder_reply(const std::string& log_path) {
    std::string reply;
    for (const std::string& line : engine_traffic(log_path)) {
        if (line.rfind("Engine->Adapter: bestmove", 0) != 0) continue;
        size_t at = line.find(" ponder ");
        reply = at == std::string::npos ? "" : line.substr(at + 8);
    }
    return reply;
}

// With xboard's hard, polyglot ponders on the reply the engine names: the
// engine plays on after a hit (ponderhit) and after a miss (stop, then a new
// go), and never answers a ponder search before either.
TEST(Polyglot, PondersOnTheExpectedReplyAfterHard) {
    std::string polyglot = find_polyglot();
    ASSERT_FALSE(polyglot.empty()) << "polyglot is not installed (scripts/install-deps installs it)";
    char log_path[] = "/tmp/vantroc-polyglot-XXXXXX";
    int fd = mkstemp(log_path);
    ASSERT_GE(fd, 0);
    close(fd);
    EngineProcess adapter({polyglot, "-noini", "-log", "true", "-lf", log_path, "-ec", VANTROC_BINARY});
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(start_game(adapter, true, &lines));
    // The engine plays White; Black answers with the expected reply (a hit),
    // then with another move (a miss). A bestmove may name no reply (a line
    // of one move): polyglot then does not ponder, and the game goes on.
    std::string game = "startpos moves";
    std::string answer = "go";
    bool hit = false, missed = false;
    for (int n = 0; n < 8 && !(hit && missed); ++n) {
        SCOPED_TRACE(game);
        adapter.send("time " + std::to_string(6000 - 100 * n));
        adapter.send("otim 6000");
        adapter.send(answer);
        ASSERT_TRUE(adapter.read_until_prefix("move ", &lines)) << adapter.transcript();
        std::string move = lines.back().substr(5);
        ASSERT_EQ(first_illegal_move(game, {move}), "") << "illegal engine move " << move;
        game += " " + move;
        // polyglot logs the bestmove line before it passes the move on.
        std::string expected = latest_ponder_reply(log_path);
        std::vector<std::string> replies = legal_moves(game);
        ASSERT_FALSE(replies.empty());
        std::string reply = replies[0];
        if (!expected.empty()) {
            ASSERT_EQ(first_illegal_move(game, {expected}), "") << "illegal ponder reply " << expected;
            reply = expected;
            if (hit)
                for (const std::string& other : replies)
                    if (other != expected) reply = other;
            hit = hit || reply == expected;
            missed = missed || reply != expected;
        }
        game += " " + reply;
        answer = "usermove " + reply;
    }
    EXPECT_TRUE(hit && missed) << testing::PrintToString(engine_traffic(log_path));
    adapter.send("quit");
    EXPECT_EQ(adapter.wait_exit(), 0) << adapter.transcript();
    for (const std::string& line : lines) EXPECT_FALSE(is_complaint(line)) << line;
    for (const std::string& line : adapter.take_pending_lines()) EXPECT_FALSE(is_complaint(line)) << line;
    EXPECT_EQ(adapter.error_output(), "");
    // The engine's side: a ponderhit for the hit, a stop for the miss, and no
    // bestmove while a ponder search waits for either.
    bool pondering = false;
    int ponder_gos = 0;
    std::vector<std::string> ends;  // how each ponder search ended
    for (const std::string& line : engine_traffic(log_path)) {
        if (line.rfind("Adapter->Engine: go", 0) == 0 && line.find(" ponder") != std::string::npos) {
            pondering = true;
            ++ponder_gos;
        } else if (pondering && (line == "Adapter->Engine: ponderhit" || line == "Adapter->Engine: stop")) {
            ends.push_back(line.substr(17));
            pondering = false;
        } else if (line.rfind("Engine->Adapter: bestmove", 0) == 0) {
            EXPECT_FALSE(pondering) << "bestmove during a ponder search: " << line;
        }
    }
    EXPECT_GE(ponder_gos, 2);
    EXPECT_NE(std::find(ends.begin(), ends.end(), "ponderhit"), ends.end());
    EXPECT_NE(std::find(ends.begin(), ends.end(), "stop"), ends.end());
    unlink(log_path);
}

}  // namespace
