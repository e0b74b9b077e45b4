// The check test for quiet moves: it may call a move able to check when it
// is not, but must never miss one that checks, directly or by uncovering.
#include "moves_support.h"

namespace {

using namespace moves_test;

// Counts of quiet moves along a walk, by what making them showed.
struct CheckTally {
    uint64_t checking = 0;    // legal and checking
    uint64_t discovered = 0;  // of those, checks the moved piece does not give itself
    uint64_t dropped = 0;     // called unable to check
    bool failed = false;

    // Tests every quiet move of the position, then walks on through all moves.
    void walk(Position* p, int depth) {
        if (depth == 0 || failed) return;
        MoveChecks checks;
        if (!p->in_check) {
            move_checks_prepare(p, &checks);
            MoveList quiet;
            movegen_quiet(p, &quiet, nullptr);
            for (int k = 0; k < quiet.count; ++k) test(p, &checks, quiet.moves[k]);
        }
        MoveList all;
        movegen_all(p, &all);
        for (int k = 0; k < all.count; ++k) {
            if (!move_make(p, all.moves[k])) continue;
            walk(p, depth - 1);
            move_unmake(p);
        }
    }

    // Makes m and compares what it did with the prediction.
    void test(Position* p, const MoveChecks* checks, Move m) {
        const bool may = move_may_check(p, checks, m);
        dropped += !may;
        const int piece = p->board[move_from(m)];
        if (!move_make(p, m)) return;
        if (p->in_check) {
            ++checking;
            const Square k = bitboard_first(p->pieces[WHITE_KING + p->side]);
            const Square to = move_to(m);
            const bool by_mover =
                (piece >> 1) != KING &&
                (attacks_queen(p, to) | KNIGHT_ATTACKS[to] | PAWN_ATTACKS[piece & 1][to]) & square_bit(k);
            discovered += !by_mover;
            if (!may) {
                failed = true;
                ADD_FAILURE() << text_of(m) << " gives check but was called unable\n" << position_dump(p);
            }
        }
        move_unmake(p);
    }
};

TEST(MoveChecks, NoCheckingQuietMoveIsMissed) {
    CheckTally tally;
    for (const PerftCase& c : load_perft_cases()) {
        auto p = make_position(c.fen);
        tally.walk(p.get(), 3);
        ASSERT_FALSE(tally.failed) << c.fen;
    }
    // The walks meet discovered checks, and most quiet moves are dropped.
    EXPECT_GT(tally.discovered, 100u);
    EXPECT_GT(tally.checking, 1000u);
    EXPECT_GT(tally.dropped, 20 * tally.checking);
}

}  // namespace
