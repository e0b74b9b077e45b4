// The evaluation caches: whatever the pawn-structure cache and the score
// cache hand back must be exactly what the terms compute afresh, whatever
// positions filled them before.
#include <random>
#include <string>

#include "eval_test_util.h"
#include "move.h"

namespace {

// The terms that go through the pawn cache, computed without it.
struct FreshTerms {
    TermPair pawns;
    TermPair passed;
    int32_t king_safety;
};

FreshTerms fresh_terms(const Position* position) {
    FreshTerms fresh{{0, 0}, {0, 0}, 0};
    EvalInfo info;
    fresh.pawns = test_pawns(position, &info);  // leaves info.pawn_entry empty
    eval_passed_pawns(position, &info, fresh.passed.opening, fresh.passed.endgame);
    eval_king_safety(position, &info, fresh.king_safety);
    return fresh;
}

// Expects the cached evaluation of the position to match the fresh terms and
// the uncached score.
void expect_cached_matches_fresh(const Position* position, const std::string& label) {
    SCOPED_TRACE(label);
    EvalTerms terms;
    int32_t score = eval_evaluate_terms(test_cache(), position, &terms);
    ASSERT_EQ(eval_evaluate(test_cache(), position), score);
    if (terms.small_endgame) return;
    FreshTerms fresh = fresh_terms(position);
    ASSERT_EQ((TermPair{terms.pawns.opening, terms.pawns.endgame}), fresh.pawns);
    ASSERT_EQ((TermPair{terms.passed_pawns.opening, terms.passed_pawns.endgame}), fresh.passed);
    ASSERT_EQ(terms.king_safety, fresh.king_safety);
}

// Random games from varied openings and middlegames: consecutive positions
// share pawn structures while kings walk and castling rights lapse, so the
// cache is read back under every kind of change.
TEST(EvalCache, RandomGamesMatchFreshTerms) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 11",
    };
    std::mt19937 rng(7);
    for (const char* fen : starts) {
        TestPosition position(fen);
        Position* p = position.position;
        for (int game = 0; game < 20; ++game) {
            int made = 0;
            for (int ply = 0; ply < 60; ++ply) {
                expect_cached_matches_fresh(p, std::string(fen) + " ply " + std::to_string(ply));
                if (testing::Test::HasFatalFailure()) return;
                MoveList list;
                movegen_all(p, &list);
                int tries = 0;
                while (list.count && tries++ < 20 && !move_make(p, list.moves[rng() % unsigned(list.count)])) {
                }
                if (p->ply == made) break;  // no legal move found
                made = p->ply;
            }
            while (p->ply) move_unmake(p);
        }
    }
}

// Positions that share their pawns and differ only in a king square or in the
// castling rights, evaluated one after the other: each must get its own shelter.
TEST(EvalCache, ShelterFollowsKingAndRights) {
    const char* groups[][3] = {
        {"r3k2r/pp1q1ppp/2n2n2/2ppp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
         "r3k2r/pp1q1ppp/2n2n2/2ppp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w Qkq - 0 1",
         "r3k2r/pp1q1ppp/2n2n2/2ppp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w kq - 0 1"},
        {"r1bq1rk1/pp3ppp/2n2n2/2pp4/3P4/2PBPN2/P4PPP/R2QK2R w KQ - 0 1",
         "r1bq1rk1/pp3ppp/2n2n2/2pp4/3P4/2PBPN2/P4PPP/R2Q1RK1 w - - 0 1",
         "r1bq1k1r/pp3ppp/2n2n2/2pp4/3P4/2PBPN2/P4PPP/R2Q1RK1 w - - 0 1"},
        {"r3k3/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K3 w - - 0 1", "r3k3/pppq1ppp/8/8/8/8/PPPQ1PPP/R2K4 w - - 0 1",
         "r3k3/pppq1ppp/8/8/8/8/PPPQ1PPP/R4K2 b - - 0 1"},
    };
    for (const auto& group : groups)
        for (int round = 0; round < 2; ++round)
            for (const char* fen : group) {
                TestPosition position(fen);
                expect_cached_matches_fresh(position, fen);
            }
}

}  // namespace
