// Alpha-beta, quiescence, the picker and the root search with its info lines.
#include <cstdlib>
#include <cstring>
#include <regex>

#include "../position_compare.h"
#include "eval.h"
#include "search_fixture.h"

namespace {

using SearchTest = SearchFixture;

// The text of a move.
std::string text_of(Move m) {
    char text[6];
    move_to_text(m, text);
    return text;
}

TEST_F(SearchTest, MateForEitherSideEndsTheDeepening) {
    // The iteration whose best score is a mate, for or against the side to
    // move, is the last, and no info time line follows it.
    struct Case {
        const char* fen;
        const char* bestmove;  // nullptr: any
        int score;
        int last_depth;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8", SEARCH_MATE, 1},
        // Whatever Black plays, Rh8 mates.
        {"k7/8/1K4p1/8/8/8/8/7R b - - 0 1", nullptr, -SEARCH_MATE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        search_test_output().clear();
        set(c.fen);
        search(8);
        if (c.bestmove) {
            EXPECT_EQ(text_of(root.moves[0].move), c.bestmove);
        }
        EXPECT_EQ(root.moves[0].score, c.score);
        int depth_lines = 0, time_lines = 0;
        for (const std::string& line : search_test_lines()) {
            if (line.rfind("info depth ", 0) == 0 && line.find(" pv ") == std::string::npos) ++depth_lines;
            if (line.rfind("info time ", 0) == 0) ++time_lines;
        }
        EXPECT_EQ(depth_lines, c.last_depth);
        EXPECT_EQ(time_lines, c.last_depth - 1);
    }
}

TEST_F(SearchTest, MatedAndStalematedNodes) {
    node_search_limits();
    set("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(search_alpha_beta(thread, position, -SEARCH_INFINITY, SEARCH_INFINITY, 2, 1, 0), -SEARCH_MATE);
    set("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(search_alpha_beta(thread, position, -SEARCH_INFINITY, SEARCH_INFINITY, 3, 1, 0), 0);
}

TEST_F(SearchTest, DrawsByRepetitionAndFiftyMoves) {
    node_search_limits();
    // Knights out and back twice: the start position occurs for the third time.
    move_play_list(position, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(search_repetition_count(position), 2);
    EXPECT_EQ(search_alpha_beta(thread, position, -100, 100, 4, 1, 0), 0);
    EXPECT_EQ(search_alpha_beta(thread, position, 50, 100, 4, 1, 0), 0);
    // One earlier occurrence only: searched normally.
    position_set_start(position);
    move_play_list(position, "g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(search_repetition_count(position), 1);
    EXPECT_GT(search_alpha_beta(thread, position, -100, 100, 3, 1, 0), 0);
    // The fifty-move count of exactly 100 scores 0 without a search, also
    // where a capture (Qxc1) would start the count afresh. (The table is
    // emptied: Qd1-c1 of the first position leads to the same position.)
    for (const char* fen : {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "4k3/8/8/8/8/8/8/2nQK3 w - - 0 1"}) {
        hash_new_generation(table);
        set(fen);
        position->fifty[position->ply] = 100;
        EXPECT_EQ(search_alpha_beta(thread, position, -100, 100, 4, 1, 0), 0) << fen;
    }
}

TEST_F(SearchTest, NullMoveReplyIsSearchedThreeShallowerUpToDepthSixThenFour) {
    // The position after the null move is searched first, with nothing else in
    // the table yet; its entry keeps the depth it was searched to.
    const int reduced[][2] = {{4, 1}, {5, 2}, {6, 3}, {7, 3}};
    set("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1");
    for (const auto& [depth, expected] : reduced) {
        fresh_search_state();
        search_alpha_beta(thread, position, -SEARCH_INFINITY, SEARCH_INFINITY, depth, 1, 0);
        const std::optional<HashEntry> passed = hash_probe(table, position->key ^ SIDE_KEY);
        ASSERT_TRUE(passed) << depth;
        EXPECT_EQ(passed->depth, expected) << depth;
    }
}

TEST_F(SearchTest, DrawnRootIsStillSearched) {
    move_play_list(position, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    Position before;
    position_copy(&before, position);
    search(3);
    EXPECT_EQ(root.count, 20u);
    EXPECT_NE(root.moves[0].move, MOVE_NULL);
    expect_same_position(position, &before);
}

TEST_F(SearchTest, PickerOrderByScoreThenGeneration) {
    MoveList list{};
    const Move moves[4] = {move_new(A2, A3), move_new(B2, B3), move_new(C2, C3), move_new(D2, D3)};
    const int scores[4] = {5, 9, 9, 1};
    list.count = 4;
    for (int i = 0; i < 4; ++i) {
        list.moves[i] = moves[i];
        list.scores[i] = scores[i];
    }
    const Move expected[4] = {moves[1], moves[2], moves[0], moves[3]};
    for (Move m : expected) {
        ASSERT_TRUE(search_next_move(position, &list));
        EXPECT_EQ(move_unmake(position), m);
    }
    EXPECT_FALSE(search_next_move(position, &list));
}

TEST_F(SearchTest, QuiescenceStandsPatAndSkipsIllegalCaptures) {
    node_search_limits();
    // No captures: the stand-pat score clipped by alpha, or returned whole above beta.
    int stand_pat = eval_evaluate(thread->eval_cache, position);
    EXPECT_EQ(search_quiescence(thread, position, -1000, 1000, 1), stand_pat);
    EXPECT_EQ(search_quiescence(thread, position, 500, 1000, 1), 500);
    EXPECT_EQ(search_quiescence(thread, position, -1000, -500, 1), stand_pat);
    // The pinned knight may not take the queen: the capture Nxf4 is generated
    // and refused, so the score stays the stand-pat score.
    set("4k3/4r3/8/8/5q2/8/4N3/4K3 w - - 0 1");
    MoveList captures;
    movegen_captures(position, &captures);
    ASSERT_EQ(captures.count, 1);
    ASSERT_EQ(captures.moves[0], move_new(E2, F4));
    EXPECT_EQ(search_quiescence(thread, position, -30001, 30001, 1), eval_evaluate(thread->eval_cache, position));
}

TEST_F(SearchTest, HistoryBonusIsTwoToTheDepthAndSaturates) {
    search_history_clear(thread);
    Move m = move_new(G1, F3);
    search_history_reward(thread, m, 5);
    EXPECT_EQ(thread->history[G1][F3], 32u);
    for (int i = 0; i < 4; ++i) search_history_reward(thread, m, 40);
    EXPECT_EQ(thread->history[G1][F3], SEARCH_HISTORY_MAX);
    search_history_clear(thread);
}

TEST_F(SearchTest, RootListIsCapturesThenQuietMovesByHistory) {
    // The legal captures in generation order, then the legal quiet moves by
    // decreasing history counter, equal counters in generation order. At the
    // start of a search every counter is 0, so this order decides the moves
    // of depth 1.
    struct Case {
        const char* fen;
        std::vector<std::pair<Move, uint32_t>> history;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", {}, {"e4d5", "e4e5", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}},
        // The rook on f8 makes e1f1 and e1f2 illegal.
        {"4kr2/8/8/3p4/4P3/8/8/4K3 w - - 0 1",
         {{move_new(E1, E2), 8}, {move_new(E1, D1), 8}, {move_new(E1, F2), 100}, {move_new(E4, E5), 3}},
         {"e4d5", "e1d1", "e1e2", "e4e5", "e1d2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        set(c.fen);
        search_history_clear(thread);
        for (const auto& [m, counter] : c.history) thread->history[move_from(m)][move_to(m)] = counter;
        search_root_moves(thread, position, &root);
        std::vector<std::string> moves;
        for (uint32_t i = 0; i < root.count; ++i) moves.push_back(text_of(root.moves[i].move));
        EXPECT_EQ(moves, c.expected);
    }
    search_history_clear(thread);
}

TEST_F(SearchTest, SeldepthIsTheDeepestQuiescencePly) {
    // The selective depth of a root move: the deepest ply, counted from the
    // root, at which a quiescence search started below it.
    struct Case {
        const char* fen;
        int depth;
        Move move;
        uint32_t seldepth;
    };
    const Case cases[] = {
        // Nothing to take and no check: quiescence starts at the horizon.
        {"4k3/8/8/p7/P7/8/8/4K3 w - - 0 1", 3, move_new(E1, D1), 3},
        // exd5 cxd5 reaches one ply past the horizon of depth 1.
        {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", 1, move_new(E4, D5), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        set(c.fen);
        search(c.depth);
        const RootMove* entry = nullptr;
        for (uint32_t i = 0; i < root.count; ++i)
            if (root.moves[i].move == c.move) entry = &root.moves[i];
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->depth, c.depth);
        EXPECT_EQ(entry->seldepth, c.seldepth);
    }
}

TEST_F(SearchTest, SeldepthKeepsTheDeepestPlyWhereverItWasReached) {
    // exd5 (the rook first) cxd5 Nxh4 reaches ply 3; the last capture, Nxh4,
    // only ply 1, as Black then has nothing to take.
    set("k7/8/2p5/3r4/4P2p/5N2/8/6K1 w - - 0 1");
    fresh_search_state();
    thread->seldepth = 0;
    search_quiescence(thread, position, -SEARCH_INFINITY, SEARCH_INFINITY, 0);
    EXPECT_EQ(thread->seldepth, 3u);
    // A deeper ply reached before stays the deepest, in both searches.
    thread->seldepth = 40;
    search_quiescence(thread, position, -SEARCH_INFINITY, SEARCH_INFINITY, 0);
    EXPECT_EQ(thread->seldepth, 40u);
    search_alpha_beta(thread, position, -SEARCH_INFINITY, SEARCH_INFINITY, 3, 1, 0);
    EXPECT_EQ(thread->seldepth, 40u);
}

TEST_F(SearchTest, InfoLinesAndPositionRestored) {
    Position before;
    position_copy(&before, position);
    search(3);
    expect_same_position(position, &before);
    std::vector<std::string> lines = search_test_lines();
    const std::regex pv_line(
        "info depth [0-9]+ seldepth [0-9]+ score cp -?[0-9]+ time [0-9]+ nodes [0-9]+ nps [0-9]+ "
        "hashfull [0-9]+ pv ([a-h][1-8][a-h][1-8][nbrq]? )+");
    const std::regex time_line("info time [0-9]+ nodes [0-9]+ nps [0-9]+ hashfull [0-9]+");
    std::vector<std::string> markers;
    for (const std::string& line : lines) {
        if (line.rfind("info depth ", 0) == 0 && line.find(" pv ") == std::string::npos) markers.push_back(line);
        else if (line.rfind("info time", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, time_line)) << line;
            markers.push_back("time");
        } else EXPECT_TRUE(std::regex_match(line, pv_line)) << line;
    }
    std::vector<std::string> expected = {"info depth 1", "time", "info depth 2", "time", "info depth 3", "time"};
    EXPECT_EQ(markers, expected);
}

TEST_F(SearchTest, MultiPvPrintsNumberedLines) {
    struct Case {
        const char* fen;
        int multipv;
        unsigned lines;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 3},
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 5, 3},
    };
    for (const Case& c : cases) {
        search_test_output().clear();
        set(c.fen);
        search(2, c.multipv);
        EXPECT_EQ(root.pv_count, c.lines);
        // Each group is numbered from 1; at depth 1 a group shows only the
        // moves searched so far, from depth 2 on every line.
        unsigned next = 1;
        bool depth_two = false;
        for (const std::string& line : search_test_lines()) {
            if (line == "info depth 2") depth_two = true;
            if (line.find(" pv ") == std::string::npos) {
                if (depth_two) {
                    EXPECT_TRUE(next == 1 || next == c.lines + 1) << line;
                }
                next = 1;
                continue;
            }
            if (line.rfind("info multipv 1 ", 0) == 0) {
                if (depth_two) {
                    EXPECT_TRUE(next == 1 || next == c.lines + 1) << line;
                }
                next = 1;
            }
            EXPECT_EQ(line.rfind("info multipv " + std::to_string(next) + " depth ", 0), 0u) << line;
            ++next;
        }
    }
}

TEST_F(SearchTest, MultiPvLinesAreTheBestMovesInScoreOrder) {
    // After the search the first pv_count root entries, the lines printed
    // last, are in decreasing score order, equal scores in their earlier
    // order, and no other move scores more than the last of them when it is
    // searched on its own (a fresh table and a full window to the same depth).
    struct Case {
        const char* fen;
        int depth;
        int multipv;
        std::vector<std::string> lines;  // the moves of every group of lines printed; empty: not known
    };
    const Case cases[] = {
        // Every move draws: the lines keep the order of the root list throughout.
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 3, 3, {"a1b1", "a1a2", "a1b2"}},
        // d2d3 enters the lines at depth 4 and then fails low at their head.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 4, {}},
        // g5e3 (-35) and e2d2 (-42) belong above g5f6 (-55) and g1h1 (-76).
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 7, 5, {}},
        // g3g4 must not be pushed out by a move that enters below it.
        {"8/8/4kpp1/3p4/p2P1P2/P3K1P1/8/8 w - - 0 1", 7, 2, {}},
        {"8/8/4kpp1/3p4/p2P1P2/P3K1P1/8/8 w - - 0 1", 7, 3, {}},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 6, 3, {}},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 5, 5, {}},
        {"2kr3r/ppp2ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPP1BPPP/R1B2RK1 b - - 4 9", 6, 4, {}},
        {"8/5pk1/6p1/8/2P5/1P4P1/5PK1/8 w - - 0 1", 8, 3, {}},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        search_test_output().clear();
        set(c.fen);
        search(c.depth, c.multipv);
        ASSERT_EQ(root.pv_count, uint32_t(c.multipv));
        const uint32_t last = root.pv_count - 1;
        for (uint32_t j = 1; j < root.pv_count; ++j) EXPECT_GE(root.moves[j - 1].score, root.moves[j].score) << j;
        std::vector<std::string> printed = search_test_lines();
        for (const std::string& line : printed) {
            size_t number = line.rfind("info multipv ", 0) == 0 ? std::stoul(line.substr(13)) : 0;
            if (number >= 1 && number <= c.lines.size()) {
                EXPECT_NE(line.find(" pv " + c.lines[number - 1] + " "), std::string::npos) << line;
            }
        }
        ASSERT_GE(printed.size(), size_t(root.pv_count) + 1);
        for (uint32_t j = 0; j < root.pv_count; ++j) {
            const std::string& line = printed[printed.size() - 1 - root.pv_count + j];  // before the time line
            EXPECT_EQ(line.rfind("info multipv " + std::to_string(j + 1) + " ", 0), 0u) << line;
            EXPECT_NE(line.find(" score cp " + std::to_string(root.moves[j].score) + " "), std::string::npos) << line;
            EXPECT_NE(line.find(" pv " + text_of(root.moves[j].move) + " "), std::string::npos) << line;
        }
        for (uint32_t j = root.pv_count; j < root.count; ++j) {
            fresh_search_state();
            ASSERT_TRUE(move_make(position, root.moves[j].move));
            int score = -search_alpha_beta(thread, position, -SEARCH_INFINITY, SEARCH_INFINITY, c.depth - 1, 1, 0);
            move_unmake(position);
            EXPECT_LE(score, root.moves[last].score) << text_of(root.moves[j].move);
        }
    }
}

TEST_F(SearchTest, PrincipalVariationsReachTheDepth) {
    // Lines cut short by table entries are completed from the lines the
    // search collected; none is capped at a fixed length. In the last three
    // the table holds no move where the line stops (all-nodes whose
    // children were quiescence nodes): a one-ply search goes on from there.
    const char* fens[] = {
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7",
        "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 11",
        "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
        "2kr3r/ppp2ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPP1BPPP/R1B2RK1 b - - 4 9",
        "8/1p3pp1/7p/5P1P/2k3P1/8/2K2P2/8 w - - 0 1",
        "r3nrk1/2p2p1p/p1p1b1p1/2NpPq2/3R4/P1N1Q3/1PP2PPP/4R1K1 w - - 0 1",
        "7k/2p1b1pp/8/1p2P3/1P3r2/2P3Q1/1P5P/R4qBK b - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        set(fen);
        hash_resize(table, 4);
        search_threads_clear(shared);
        search(9);
        int length = 0;
        while (root.moves[0].pv[length] != MOVE_NULL) ++length;
        EXPECT_GE(length + 1, 9);
    }
}

TEST_F(SearchTest, LineExtensionChecksEveryMoveAndStopsAtACycle) {
    hash_resize(table, 4);
    search_threads_clear(shared);
    Position before;
    position_copy(&before, position);
    // Knights out and back: a cycle of four positions, stored in the table.
    const Move cycle[4] = {move_new(G1, F3), move_new(G8, F6), move_new(F3, G1), move_new(F6, G8)};
    for (const Move m : cycle) {
        hash_store(table, position->key, 3, 0, HASH_EXACT, m, 0);
        ASSERT_TRUE(move_make(position, m));
    }
    for (int i = 0; i < 4; ++i) move_unmake(position);
    Move line[SEARCH_MAX_PV + 1];
    int made = search_extend_line(thread, position, line, 0, SEARCH_MAX_PV);
    ASSERT_EQ(made, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(line[i], cycle[i]) << i;
    EXPECT_EQ(line[4], MOVE_NULL);
    for (int i = 0; i < made; ++i) move_unmake(position);
    expect_same_position(position, &before);
    // A line never goes past its wanted length.
    EXPECT_EQ(search_extend_line(thread, position, line, 0, 2), 2);
    move_unmake(position);
    move_unmake(position);
    // A stored castling the start position cannot play, a move of an empty
    // square, and a pinned knight's move (pseudo-legal, refused by make).
    const struct {
        const char* fen;
        Move move;
    } bad[] = {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Move(0x1804)},
               {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", move_new(E4, E5)},
               {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", move_new(E2, C3)}};
    for (const auto& c : bad) {
        set(c.fen);
        hash_resize(table, 1);
        hash_store(table, position->key, 3, 0, HASH_EXACT, c.move, 0);
        EXPECT_EQ(search_extend_line(thread, position, line, 0, 10), 0) << c.fen;
        EXPECT_EQ(line[0], MOVE_NULL);
        EXPECT_EQ(position->ply, 0);
    }
}

TEST_F(SearchTest, StoppedSearchKeepsTheResultsOfCompletedSearches) {
    // A node limit stops the search inside a root move's search. What that
    // search returned (a stopped node's -30000, passed up) is not a result:
    // no entry shows a mate score in a position without one.
    set("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    for (uint64_t nodes : {3000, 20000}) {
        search_limits_reset(record, shared);
        search_limits_set_depth(record, SEARCH_DEFAULT_DEPTH);
        search_limits_set_nodes(record, nodes);
        shared->stop.store(0);
        search_run(thread, record, position);
        EXPECT_EQ(shared->stop.load(), 1) << nodes;
        for (uint32_t i = 0; i < root.count; ++i)
            EXPECT_LT(std::abs(root.moves[i].score), SEARCH_MATE) << nodes << " " << text_of(root.moves[i].move);
    }
}

TEST_F(SearchTest, EveryThreadStopsOnTheNodeLimitOfAllThreadsByItself) {
    // Under a node limit, or a level's node cap, a helper counts every
    // thread's nodes and stops itself past the limit: it does not run on
    // until the main thread, which may get no core for a while, raises the
    // flag. Here the main thread has counted past the limit and stands
    // still; the helper, at its poll, must stop and raise the flag.
    search_threads_set(shared, 2);
    SearchThread* helper = search_thread(shared, 1);
    for (bool level : {false, true}) {
        SCOPED_TRACE(level ? "a level's node cap" : "go nodes");
        search_limits_reset(record, shared);
        search_limits_set_depth(record, SEARCH_DEFAULT_DEPTH);
        if (level) search_limits_set_level(record, 1000, 2);
        else search_limits_set_nodes(record, 1000);
        shared->stop.store(0);
        search_thread_prepare(thread, record);
        search_thread_prepare(helper, record);
        EXPECT_EQ(search_should_stop(helper), 0);
        thread->nodes.store(1001);
        EXPECT_NE(search_should_stop(helper), 0);
        EXPECT_EQ(shared->stop.load(), 1);
    }
}

TEST_F(SearchTest, CurrmoveLinesFromDepthTen) {
    set("8/8/8/4k3/8/8/8/4K2R w K - 0 1");
    search(10);
    int currmove = 0;
    bool seen_depth_ten = false;
    for (const std::string& line : search_test_lines()) {
        if (line == "info depth 10") seen_depth_ten = true;
        if (line.rfind("info currmovenumber ", 0) == 0) {
            EXPECT_TRUE(seen_depth_ten) << line;
            EXPECT_EQ(line, "info currmovenumber " + std::to_string(++currmove) + line.substr(line.find(" currmove ")));
        }
    }
    EXPECT_EQ(currmove, int(root.count));
}

}  // namespace
