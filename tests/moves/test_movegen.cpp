// Move generation: order, scores, castling conditions, and the exact
// pseudo-legality test against the generators.
#include <bitset>

#include "moves_support.h"

namespace {

using namespace moves_test;

// The quiet order is fixed: single pushes by file, then double pushes by file, then the knights by
// their own square and each one's targets by square.
TEST(Movegen, StartPositionOrder) {
    auto p = make_position();
    MoveList list;
    movegen_captures(p.get(), &list);
    EXPECT_EQ(list.count, 0);
    movegen_quiet(p.get(), &list, nullptr);
    std::vector<std::string> expected = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3",
                                         "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
                                         "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    EXPECT_EQ(texts_of(list), expected);
    EXPECT_EQ(list.sorted_to, 0);
    EXPECT_EQ(list.next, 0);
}

// Captures and promotions of a few positions, in order with their scores.
TEST(Movegen, CaptureOrderAndScores) {
    // A capture scores the taken piece's value less the taker's, with pawn 100, knight 300, bishop
    // 330, rook 500, queen 900 and king 2000. Knight takes pawn gives 100 - 300 = -200, king takes
    // pawn 100 - 2000 = -1900. A promotion scores the new piece plus the value of a taken one,
    // with nothing off for the pawn: taking a rook and becoming a queen is 500 + 900 = 1400.
    struct Case {
        const char* fen;
        std::vector<std::pair<std::string, int>> expected;  // a prefix of the list
        bool whole;
    };
    // clang-format off
    const Case cases[] = {
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1",
         {{"e7e8q", 900}, {"e7e8r", 500}, {"e7e8b", 330}, {"e7e8n", 300},
          {"e7d8q", 1400}, {"e7d8r", 1000}, {"e7d8b", 830}, {"e7d8n", 800}},
         false},
        {"k7/1b6/5n2/8/3pP3/2N1N3/8/K7 b - - 0 1",
         {{"d4e3", 200}, {"d4c3", 200}, {"f6e4", -200}, {"b7e4", -230}},
         true},
        // Black promotions: pushes, then captures towards the h-file and
        // towards the a-file, each queen, rook, bishop, knight.
        {"k7/8/8/8/8/8/1p6/N1R4K b - - 0 1",
         {{"b2b1q", 900}, {"b2b1r", 500}, {"b2b1b", 330}, {"b2b1n", 300},
          {"b2c1q", 1400}, {"b2c1r", 1000}, {"b2c1b", 830}, {"b2c1n", 800},
          {"b2a1q", 1200}, {"b2a1r", 800}, {"b2a1b", 630}, {"b2a1n", 600}},
         true},
        // Every piece kind capturing, in the fixed kind order, targets by square.
        {"4k3/n7/8/3p4/2P1n3/3Q2b1/4Np2/R3K3 w - - 0 1",
         {{"c4d5", 0}, {"e2g3", 30}, {"a1a7", -200}, {"d3g3", -570}, {"d3e4", -600}, {"d3d5", -800},
          {"e1f2", -1900}},
         true},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto p = make_position(c.fen);
        MoveList list;
        movegen_captures(p.get(), &list);
        if (c.whole) {
            EXPECT_EQ(size_t(list.count), c.expected.size()) << c.fen;
        }
        for (size_t k = 0; k < c.expected.size() && int(k) < list.count; ++k) {
            EXPECT_EQ(text_of(list.moves[k]), c.expected[k].first) << c.fen << " index " << k;
            EXPECT_EQ(list.scores[k], c.expected[k].second) << c.fen << " " << c.expected[k].first;
        }
    }
}

// A promotion code names a coloured piece, so Black's pawn gives BLACK_QUEEN and not a kind shared
// by both sides.
TEST(Movegen, PromotionCodesCarryTheMoversColour) {
    auto p = make_position("k7/8/8/8/8/8/1p6/7K b - - 0 1");
    MoveList list;
    movegen_captures(p.get(), &list);
    ASSERT_EQ(list.count, 4);
    const int expected[4] = {BLACK_QUEEN, BLACK_ROOK, BLACK_BISHOP, BLACK_KNIGHT};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(move_promotion(list.moves[k]), expected[k]);
        EXPECT_EQ(move_to(list.moves[k]), B1);
    }
}

// After e2e4 the target is set although no black pawn can reach it, and the capture list stays
// empty. With a black pawn on d4 the one capture appears.
TEST(Movegen, EnPassantOnlyWithATakingPawn) {
    auto p = make_position();
    ASSERT_EQ(make_text(p.get(), "e2e4"), 1);
    MoveList list;
    movegen_captures(p.get(), &list);
    EXPECT_EQ(list.count, 0);

    auto q = make_position("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    movegen_captures(q.get(), &list);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(text_of(list.moves[0]), "d4e3");
    // Scored as pawn takes pawn, 100 - 100, though the target square itself is empty.
    EXPECT_EQ(list.scores[0], 0);
}

// Generation looks at the rights and the empty squares; attacks on the king's path are left to
// move_make, which refuses such a castling. Code that plays generated castlings must therefore
// check its result.
TEST(Movegen, CastlingNeedsRightsAndEmptySquaresOnly) {
    struct Case {
        const char* fen;
        bool king_side, queen_side;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", false, true},
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", true, false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", false, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},
        // In check, and through attacked squares: still generated.
        {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", true, true},
    };
    for (const Case& c : cases) {
        auto p = make_position(c.fen);
        EXPECT_EQ(find_move(p.get(), "e1g1") != MOVE_NULL, c.king_side) << c.fen;
        EXPECT_EQ(find_move(p.get(), "e1c1") != MOVE_NULL, c.queen_side) << c.fen;
    }
    auto black = make_position("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    MoveList list;
    movegen_quiet(black.get(), &list, nullptr);
    std::vector<std::string> texts = texts_of(list);
    ASSERT_GE(texts.size(), 2u);
    // Castlings lead the quiet list, king side first.
    EXPECT_EQ(texts[0], "e8g8");
    EXPECT_EQ(texts[1], "e8c8");
    // The low 6 bits are the from square, the next 4 the mark and the top 6 the to square: 60 + 12
    // * 64 + 63 * 1024 = 0xFF3C. The queen side has a8 = 56 on top instead, which gives 0xE33C.
    EXPECT_EQ(list.moves[0], 0xFF3C);  // e8 takes h8, castling mark 12
    EXPECT_EQ(list.moves[1], 0xE33C);
}

TEST(Movegen, QuietScoresAreTheHistoryCounters) {
    static uint32_t history[64][64];
    // Each pair gets a different number, so a score read from the wrong entry shows. The entry for
    // e1g1 is 4 * 64 + 6 = 262, while the rook's square h1 in the move code would lead to 263.
    for (int from = 0; from < 64; ++from)
        for (int to = 0; to < 64; ++to) history[from][to] = uint32_t(from * 64 + to);
    auto p = make_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    MoveList list;
    movegen_quiet(p.get(), &list, history);
    ASSERT_GT(list.count, 0);
    // A castling is filed under the king's destination (e1g1, e1c1).
    for (int k = 0; k < list.count; ++k)
        EXPECT_EQ(list.scores[k], int32_t(history[move_from(list.moves[k])][move_history_to(list.moves[k])]));
    EXPECT_EQ(list.scores[0], int32_t(history[E1][G1]));
    EXPECT_EQ(list.scores[1], int32_t(history[E1][C1]));
    // Without a history table the scores must be 0, not those left in the list by the call before.
    movegen_quiet(p.get(), &list, nullptr);
    for (int k = 0; k < list.count; ++k) EXPECT_EQ(list.scores[k], 0);
}

TEST(Movegen, AllIsCapturesThenQuiet) {
    auto p = make_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    MoveList all, captures, quiet;
    movegen_all(p.get(), &all);
    movegen_captures(p.get(), &captures);
    movegen_quiet(p.get(), &quiet, nullptr);
    ASSERT_EQ(all.count, captures.count + quiet.count);
    for (int k = 0; k < captures.count; ++k) {
        EXPECT_EQ(all.moves[k], captures.moves[k]);
        EXPECT_EQ(all.scores[k], captures.scores[k]);
    }
    for (int k = 0; k < quiet.count; ++k) EXPECT_EQ(all.moves[captures.count + k], quiet.moves[k]);
}

// The composed position with the most legal moves known (218) fits the list.
TEST(Movegen, CrowdedPositionFitsTheList) {
    auto p = make_position("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    MoveList list;
    movegen_all(p.get(), &list);
    // The capacity has to hold the pseudo-legal moves, which may outnumber the 218 legal ones.
    EXPECT_LE(list.count, MOVELIST_CAPACITY);
    int legal = 0;
    // A refused move is already undone, so move_unmake may follow only a successful make.
    for (int k = 0; k < list.count; ++k)
        if (move_make(p.get(), list.moves[k])) {
            ++legal;
            move_unmake(p.get());
        }
    EXPECT_EQ(legal, 218);
}

// Positions at the edge of what the FEN reader accepts (9 queens, or 8 pawns
// about to promote with three targets each) stay within the bound the list
// capacity is built on; one more promoted piece is refused by the reader.
TEST(Movegen, MostCrowdedAcceptedPositionsFitTheList) {
    const char* fens[] = {
        "4Q1rk/1Q2Q1pp/1R6/4NQ2/7Q/1Q6/3QB1R1/2QNQKB1 w - - 0 1",
        "4Q1rk/1Q2Q1pp/1R6/4NQ2/7Q/1Q6/3QB1R1/2QNQKB1 b - - 0 1",
        "rnbqkbnr/PPPPPPPP/8/8/8/8/8/RNBQKBNR w KQkq - 0 1",
        "r1b1k2r/1P1P1P1P/8/8/8/8/8/RNBQKBNR w KQ - 0 1",
    };
    for (const char* fen : fens) {
        auto p = make_position(fen);
        MoveList list;
        movegen_all(p.get(), &list);
        EXPECT_LE(list.count, MOVELIST_MAX_MOVES) << fen;
    }
    Position* q = position_new();
    // A result other than null is the reader's refusal. The added queen is White's tenth and makes
    // seventeen white pieces.
    EXPECT_NE(position_set_fen(q, "4Q1rk/1Q2Q1pp/1R6/4NQ2/7Q/1Q6/3QBQR1/2QNQKB1 w - - 0 1"), nullptr);
    position_free(q);
}

// Compares move_is_pseudo_legal with the generated list for all 65536 codes.
void expect_pseudo_legal_matches(const Position* position) {
    MoveList list;
    movegen_all(position, &list);
    std::bitset<65536> generated;
    for (int k = 0; k < list.count; ++k) {
        EXPECT_FALSE(generated[list.moves[k]]) << "duplicate " << text_of(list.moves[k]);
        generated.set(list.moves[k]);
    }
    // Codes that no generator would write count too, and must be rejected. The counter is 32 bits
    // wide because a 16-bit one would wrap before reaching 65536 and never end the loop.
    for (uint32_t code = 0; code < 65536; ++code)
        if (move_is_pseudo_legal(position, Move(code)) != generated[code]) {
            ADD_FAILURE() << "code 0x" << std::hex << code << " (" << text_of(Move(code)) << ") generated "
                          << generated[code];
            return;
        }
}

// Walks the legal tree and checks every sampled node.
void walk_pseudo_legal(Position* position, int depth, int* node) {
    // The counter is shared through the pointer, so the sampling runs on across sibling branches:
    // nodes 0, 23, 46 and so on, the root included.
    if ((*node)++ % 23 == 0) expect_pseudo_legal_matches(position);
    if (depth == 0 || testing::Test::HasFailure()) return;
    MoveList list;
    movegen_all(position, &list);
    for (int k = 0; k < list.count; ++k) {
        if (!move_make(position, list.moves[k])) continue;
        walk_pseudo_legal(position, depth - 1, node);
        move_unmake(position);
    }
}

TEST(Movegen, PseudoLegalTestMatchesTheGenerators) {
    int checked = 0;
    for (const PerftCase& c : load_perft_cases()) {
        auto p = make_position(c.fen);
        int node = 0;
        // A first listed count above 30 limits the walk to 2 plies, as wide trees grow fast; other
        // cases, and those without counts, get 3. The start position with its 20 moves visits 1 +
        // 20 + 400 + 8902 = 9323 nodes.
        walk_pseudo_legal(p.get(), !c.counts.empty() && c.counts[0].second > 30 ? 2 : 3, &node);
        checked += node;
        if (HasFailure()) FAIL() << c.fen;
    }
    // The total is of visited nodes, of which one in 23 was compared; it shows that the case file
    // gave the walks enough to do.
    EXPECT_GT(checked, 1000);
}

}  // namespace
