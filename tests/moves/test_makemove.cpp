// Make, unmake and the null move: the special moves, refused moves, the
// fifty-move count, and the record restored exactly across whole perft walks.
#include <functional>

#include "moves_support.h"

namespace {

using namespace moves_test;

// One row of the table that EdgeCases runs: the FEN is loaded, the setup moves are made, a
// snapshot is taken, and then the move is looked up, made and, if accepted, unmade again.
struct MakeCase {
    const char* name;
    const char* fen;
    std::vector<std::string> setup;  // made first
    const char* move;
    // 1 for a move that move_make accepts, 0 for one that is generated but refused. A move that is
    // not generated fails the lookup instead, so it cannot stand here as a 0.
    int result;
    // Empty in the rows that expect a refusal. The snapshot is from before the move, so changes
    // can be checked as differences.
    std::function<void(const Position*, const Snapshot& before)> check;  // after a made move
};

TEST(MakeMove, EdgeCases) {
    const MakeCase cases[] = {
        {"double push sets the target",
         "startpos",
         {},
         "e2e4",
         1,
         [](const Position* p, const Snapshot& before) {
             EXPECT_EQ(p->ep_square, E3);
             // fifty is indexed by ply: entry 1 holds the count after the first move, and a pawn
             // move puts 0 there.
             EXPECT_EQ(p->fifty[1], 0);
             EXPECT_EQ(p->side, BLACK);
             EXPECT_EQ(p->ply, 1);
             EXPECT_EQ(p->move_history[0], move_new(E2, E4));
             // The key changes by XOR alone: the pawn leaves e2 and enters e4, the side flips, and
             // the target square goes in as its plain number. With a1 as 0, e3 is 2 * 8 + 4 = 20.
             // No black pawn can take here, yet the target is still set and hashed.
             EXPECT_EQ(p->key, before.key ^ PIECE_KEYS[WHITE_PAWN][E2] ^ PIECE_KEYS[WHITE_PAWN][E4] ^ SIDE_KEY ^ 20);
         }},
        {"king-side castling through an attacked f1", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {}, "e1g1", 0, {}},
        {"queen-side castling beside it",
         "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1",
         {},
         "e1c1",
         1,
         [](const Position* p, const Snapshot&) {
             EXPECT_EQ(p->board[D1], WHITE_ROOK);
             EXPECT_EQ(p->board[C1], WHITE_KING);
             EXPECT_EQ(p->board[A1], NO_PIECE);
             EXPECT_EQ(p->board[E1], NO_PIECE);
             // Bits 1 and 2 are White's king-side and queen-side rights and 4 and 8 are Black's
             // pair, so 15 loses 3 and becomes 12.
             EXPECT_EQ(p->castling, 12);
             EXPECT_EQ(p->fifty[1], 1);
         }},
        {"castling out of check", "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", {}, "e1g1", 0, {}},
        {"castling into check", "r3k2r/8/8/8/8/8/2r5/R3K2R w KQkq - 0 1", {}, "e1c1", 0, {}},
        {"black queen-side castling",
         "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
         {},
         "e8c8",
         1,
         [](const Position* p, const Snapshot&) {
             EXPECT_EQ(p->board[D8], BLACK_ROOK);
             EXPECT_EQ(p->board[C8], BLACK_KING);
             EXPECT_EQ(p->castling, 3);
         }},
        {"castling gives check",
         "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
         {},
         "e1g1",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->in_check, 1); }},
        {"en passant removes the passed pawn",
         "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1",
         {"e2e4"},
         "d4e3",
         1,
         [](const Position* p, const Snapshot& before) {
             EXPECT_EQ(p->board[E4], NO_PIECE);
             EXPECT_EQ(p->board[E3], BLACK_PAWN);
             EXPECT_EQ(p->material[WHITE], before.material[WHITE] - 100);
             EXPECT_EQ(p->piece_count[WHITE], before.piece_count[WHITE] - 1);
             // The square the taking pawn lands on was empty, so the history holds 0 although a
             // pawn has gone. This entry alone cannot tell an en-passant capture from a quiet
             // move.
             EXPECT_EQ(p->captured_history[p->ply - 1], 0);
         }},
        {"en passant along a pinned rank", "8/8/8/KPp4r/8/8/8/7k w - c6 0 2", {}, "b5c6", 0, {}},
        {"en passant gives check",
         "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
         {},
         "c4d3",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->in_check, 1); }},
        {"capturing promotion",
         "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1",
         {},
         "e7d8q",
         1,
         [](const Position* p, const Snapshot& before) {
             EXPECT_EQ(p->board[D8], WHITE_QUEEN);
             EXPECT_EQ(p->material[BLACK], before.material[BLACK] - 500);
             // The mover gives up a pawn of 100 and gains a queen of 900, a net 800, while its
             // number of pieces stays the same.
             EXPECT_EQ(p->material[WHITE], before.material[WHITE] + 800);
             EXPECT_EQ(p->piece_count[WHITE], before.piece_count[WHITE]);
             EXPECT_EQ(p->piece_count[BLACK], before.piece_count[BLACK] - 1);
             EXPECT_EQ(p->in_check, 1);
             EXPECT_EQ(p->fifty[1], 0);
         }},
        {"under-promotion gives check",
         "8/P1k5/K7/8/8/8/8/8 w - - 0 1",
         {},
         "a7a8n",
         1,
         [](const Position* p, const Snapshot& before) {
             EXPECT_EQ(p->board[A8], WHITE_KNIGHT);
             EXPECT_EQ(p->material[WHITE], before.material[WHITE] + 200);
             EXPECT_EQ(p->in_check, 1);
         }},
        {"promotion checking along a diagonal",
         "8/1P6/3k4/8/8/8/8/K7 w - - 0 1",
         {},
         "b7b8q",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->in_check, 1); }},
        {"promotion without check",
         "8/1P6/3k4/8/8/8/8/K7 w - - 0 1",
         {},
         "b7b8n",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->in_check, 0); }},
        {"capture on a corner clears its right",
         "4k3/8/8/8/8/8/6b1/R3K2R b KQ - 0 1",
         {},
         "g2h1",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->castling, CASTLE_WHITE_QUEEN); }},
        {"rook leaving its corner",
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         {},
         "a1a5",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->castling, 13); }},
        {"king move drops both rights",
         "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
         {},
         "e8f7",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->castling, 3); }},
        {"king stepping along the checking line", "4k3/8/8/8/8/8/8/4K2r w - - 0 1", {}, "e1d1", 0, {}},
        {"pinned piece leaving the line", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", {}, "e2c3", 0, {}},
        {"kings side by side", "8/8/8/3k4/8/3K4/8/8 w - - 0 1", {}, "d3d4", 0, {}},
        {"discovered check",
         "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1",
         {},
         "c4d6",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->in_check, 1); }},
        {"quiet move counts the half-move",
         "startpos",
         {},
         "g1f3",
         1,
         [](const Position* p, const Snapshot&) { EXPECT_EQ(p->fifty[1], 1); }},
    };
    for (const MakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = make_position(c.fen);
        for (const std::string& move : c.setup) ASSERT_EQ(make_text(p.get(), move), 1);
        // Taken after the setup moves, as the state that both a refused move and a make with its
        // unmake have to give back.
        const Snapshot before = snapshot_of(p.get());
        const Move m = find_move(p.get(), c.move);
        ASSERT_NE(m, MOVE_NULL);
        ASSERT_EQ(move_make(p.get(), m), c.result);
        if (c.result) {
            EXPECT_EQ(scratch_difference(p.get()), "");
            position_validate(p.get());
            if (c.check) c.check(p.get(), before);
            EXPECT_EQ(move_unmake(p.get()), m);
        }
        // Checked for both results. After a refusal there is no unmake, so move_make itself must
        // have put everything back.
        EXPECT_EQ(snapshot_difference(snapshot_of(p.get()), before), "");
    }
}

TEST(MakeMove, NullMove) {
    auto p = make_position();
    ASSERT_EQ(make_text(p.get(), "e2e4"), 1);
    p->fifty[2] = 77;  // left over from an earlier line
    const Snapshot before = snapshot_of(p.get());
    move_make_null(p.get());
    EXPECT_EQ(p->ep_square, 0);
    // The double push had put 20, the number of e3, into the key; a second XOR with it takes the
    // target out again.
    EXPECT_EQ(p->key, before.key ^ SIDE_KEY ^ 20);
    EXPECT_EQ(p->side, WHITE);
    EXPECT_EQ(p->xside, BLACK);
    EXPECT_EQ(p->ply, 2);
    EXPECT_EQ(p->move_history[1], MOVE_NULL);
    // The null move has to write this entry, or the 77 left in it would be read as the current
    // count.
    EXPECT_EQ(p->fifty[2], 0);
    EXPECT_EQ(position_repetition_count(p.get()), 0);
    EXPECT_EQ(scratch_difference(p.get()), "");
    move_unmake_null(p.get());
    EXPECT_EQ(snapshot_difference(snapshot_of(p.get()), before), "");
}

// The count is read at the final ply only. In the castling row e2e3 resets it to 0, then b8c6,
// f1e2, c6b4 and e1g1 bring it to 4.
TEST(MakeMove, FiftyMoveCount) {
    // Moves made in turn from the start position ("0000" passes), and the
    // half-move count they leave.
    struct Case {
        const char* moves;
        int fifty;
    };
    const Case cases[] = {
        {"g1f3", 1},
        {"g1f3 g8f6 f3g1 f6g8", 4},
        {"g1f3 d7d5 f3e5 b8c6 e5c6", 0},            // a knight takes
        {"g1f3 g8f6 b1c3 d7d5", 0},                 // a pawn moves
        {"g1f3 g8f6 e2e3 b8c6 f1e2 c6b4 e1g1", 4},  // castling counts
        {"g1f3 g8f6 b1c3 0000", 0},                 // the null move starts afresh
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        auto p = make_position();
        std::istringstream words(c.moves);
        std::string move;
        while (words >> move) {
            if (move == "0000") move_make_null(p.get());
            else ASSERT_EQ(make_text(p.get(), move), 1) << move;
        }
        EXPECT_EQ(p->fifty[p->ply], c.fifty);
    }
}

// The squares that matter are those the king starts on, crosses and reaches. A square that only
// the rook crosses does not count, which is why b1 may be attacked. With a black pawn on d2 White
// loses both sides, as the attack on e1 spoils each.
TEST(MakeMove, CastlingPathSafety) {
    struct Case {
        const char* fen;
        // Indexed as White king side, White queen side, Black king side, Black queen side.
        int safe[4];
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {1, 1, 1, 1}},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {0, 1, 1, 1}},
        {"r3k2r/8/8/8/8/n7/8/R3K2R w KQkq - 0 1", {1, 1, 1, 1}},   // b1 may be attacked
        {"r3k2r/8/8/8/8/8/3p4/R3K2R w KQkq - 0 1", {0, 0, 1, 1}},  // the pawn hits c1 and e1
        {"r3k2r/8/8/8/8/8/7n/R3K2R w KQkq - 0 1", {0, 1, 1, 1}},   // the knight hits f1
        {"r6r/8/8/8/8/8/6k1/R3K2R w KQ - 0 1", {0, 1, 1, 1}},      // the king hits f1 and g1
        {"r3k2r/8/8/B7/8/8/8/R3K2R w KQkq - 0 1", {1, 1, 1, 0}},   // the bishop hits d8
        {"r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1", {1, 1, 0, 1}},  // the pawn hits f8
    };
    for (const Case& c : cases) {
        auto p = make_position(c.fen);
        // All four are asked for whatever the side to move and the rights. The row with Black's
        // king on g2 has no black rights and still expects 1 for both of Black's sides.
        for (int castling = 0; castling < 4; ++castling)
            EXPECT_EQ(move_castle_path_safe(p.get(), castling), c.safe[castling]) << c.fen << " " << castling;
    }
}

// Walks the legal tree; around every move the record must come back exactly,
// and sampled nodes must agree with a from-scratch rebuild.
struct RoundTrip {
    int nodes = 0;
    // Set by the first failure; it keeps the walk from going deeper or on to further moves.
    bool failed = false;

    // Makes and unmakes every move below p, comparing the record each time.
    void walk(Position* p, int depth) {
        if (failed) return;
        // The counter is tested before it goes up, so the root is node 0 and is checked, followed
        // by nodes 37, 74 and so on.
        if (nodes++ % 37 == 0) check_node(p);
        if (depth == 0) return;
        const Snapshot before = snapshot_of(p);
        MoveList list;
        movegen_all(p, &list);
        for (int k = 0; k < list.count && !failed; ++k) {
            const Move m = list.moves[k];
            if (move_make(p, m)) {
                walk(p, depth - 1);
                if (move_unmake(p) != m) fail(p, m, "unmake returned another move");
            }
            // Reached for refused moves as well, which have to leave no trace.
            std::string diff = snapshot_difference(snapshot_of(p), before);
            if (!diff.empty()) fail(p, m, diff);
        }
        // A pass is tried only when the side to move is not in check, since in check it would
        // leave the king to be taken.
        if (!p->in_check && !failed) {
            move_make_null(p);
            // ep_square is 0 when there is no target, so the XOR then changes nothing and one
            // formula covers both cases.
            if (p->ep_square != 0 || p->key != (before.key ^ SIDE_KEY ^ uint64_t(before.ep_square)))
                fail(p, MOVE_NULL, "null move key or target");
            move_unmake_null(p);
            std::string diff = snapshot_difference(snapshot_of(p), before);
            if (!diff.empty()) fail(p, MOVE_NULL, diff);
        }
    }

    // Validates the record and compares it with a from-scratch rebuild.
    void check_node(Position* p) {
        position_validate(p);
        std::string diff = scratch_difference(p);
        if (!diff.empty()) fail(p, p->ply ? p->move_history[p->ply - 1] : MOVE_NULL, "rebuild: " + diff);
    }

    // Reports the first difference with the board it was found on.
    void fail(const Position* p, Move m, const std::string& what) {
        failed = true;
        ADD_FAILURE() << what << " around " << text_of(m) << "\n" << position_dump(p);
    }
};

TEST(MakeMove, RecordRoundTripsAcrossPerftWalks) {
    const uint64_t budget = long_run() ? 3000000 : 60000;
    int total = 0;
    for (const PerftCase& c : load_perft_cases()) {
        // Becomes the last listed depth whose count is within the budget, and stays 1 if none is.
        // The start position has 8902 leaves at depth 3 and 197281 at depth 4, so the short run
        // walks it no deeper than 3.
        int depth = 1;
        for (const auto& [d, nodes] : c.counts)
            if (nodes <= budget) depth = d;
        auto p = make_position(c.fen);
        const uint64_t start_key = p->key;
        RoundTrip walk;
        walk.walk(p.get(), depth);
        total += walk.nodes;
        ASSERT_FALSE(walk.failed) << c.fen;
        EXPECT_EQ(p->ply, 0);
        EXPECT_EQ(p->key, start_key);
    }
    // Guards against a test that passes because the case file gave little or nothing to walk.
    EXPECT_GT(total, 100000);
}

}  // namespace
