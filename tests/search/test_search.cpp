// Alpha-beta, quiescence, the picker and the root search with its info lines.
#include <cstring>
#include <regex>

#include "../position_compare.h"
#include "eval.h"
#include "search_fixture.h"

namespace {

using SearchTest = SearchFixture;

TEST_F(SearchTest, MateEndsTheDeepening) {
    set("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    search(10);
    EXPECT_EQ(root.moves[0].move, move_new(A1, A8));
    EXPECT_EQ(root.moves[0].score, SEARCH_MATE);
    // No iteration after the one that found the mate, and no info time line for it.
    for (const std::string& line : search_test_lines()) EXPECT_NE(line, "info depth 3");
    EXPECT_EQ(search_test_output().find("info time"), std::string::npos) << search_test_output();
}

TEST_F(SearchTest, MatedAndStalematedNodes) {
    search_table = table;
    search_limits_reset();
    search_stop.store(0);
    set("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(search_alpha_beta(position, -SEARCH_INFINITY, SEARCH_INFINITY, 2, 1, 0), -SEARCH_MATE);
    set("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(search_alpha_beta(position, -SEARCH_INFINITY, SEARCH_INFINITY, 3, 1, 0), 0);
}

TEST_F(SearchTest, DrawsByRepetitionAndFiftyMoves) {
    search_table = table;
    search_limits_reset();
    search_stop.store(0);
    // Knights out and back twice: the start position occurs for the third time.
    move_play_list(position, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(search_repetition_count(position), 2);
    EXPECT_EQ(search_alpha_beta(position, -100, 100, 4, 1, 0), 0);
    EXPECT_EQ(search_alpha_beta(position, 50, 100, 4, 1, 0), 0);
    // One earlier occurrence only: searched normally.
    position_set_start(position);
    move_play_list(position, "g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(search_repetition_count(position), 1);
    EXPECT_GT(search_alpha_beta(position, -100, 100, 3, 1, 0), 0);
    // The fifty-move count of exactly 100 scores 0 without a search.
    set("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    position->fifty[position->ply] = 100;
    EXPECT_EQ(search_alpha_beta(position, -100, 100, 4, 1, 0), 0);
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
    search_table = table;
    search_limits_reset();
    search_stop.store(0);
    // No captures: the stand-pat score clipped by alpha, or returned whole above beta.
    int stand_pat = eval_evaluate(position);
    EXPECT_EQ(search_quiescence(position, -1000, 1000, 1), stand_pat);
    EXPECT_EQ(search_quiescence(position, 500, 1000, 1), 500);
    EXPECT_EQ(search_quiescence(position, -1000, -500, 1), stand_pat);
    // The pinned knight may not take the queen: the capture Nxf4 is generated
    // and refused, so the score stays the stand-pat score.
    set("4k3/4r3/8/8/5q2/8/4N3/4K3 w - - 0 1");
    MoveList captures;
    movegen_captures(position, &captures);
    ASSERT_EQ(captures.count, 1);
    ASSERT_EQ(captures.moves[0], move_new(E2, F4));
    EXPECT_EQ(search_quiescence(position, -30001, 30001, 1), eval_evaluate(position));
}

TEST_F(SearchTest, HistoryBonusIsTwoToTheDepthAndSaturates) {
    search_history_clear();
    Move m = move_new(G1, F3);
    search_history_reward(m, 5);
    EXPECT_EQ(search_history[G1][F3], 32u);
    for (int i = 0; i < 4; ++i) search_history_reward(m, 40);
    EXPECT_EQ(search_history[G1][F3], SEARCH_HISTORY_MAX);
    search_history_clear();
}

TEST_F(SearchTest, RootListHasCapturesFirst) {
    set("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    search_history_clear();
    search_root_moves(position, &root);
    ASSERT_GT(root.count, 1u);
    EXPECT_EQ(root.moves[0].move, move_new(E4, D5));
    EXPECT_EQ(root.count, 7u);  // the capture, the push and five king moves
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
        unsigned next = 1;
        for (const std::string& line : search_test_lines()) {
            if (line.find(" pv ") == std::string::npos) continue;
            EXPECT_EQ(line.rfind("info multipv " + std::to_string(next) + " depth ", 0), 0u) << line;
            next = next == c.lines ? 1 : next + 1;
        }
        EXPECT_EQ(next, 1u);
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
