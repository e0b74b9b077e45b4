// King safety: shelter, storm, castling alternatives and attackers.
#include "eval_test_util.h"

namespace {

// What the king-safety term adds to the opening.
int32_t test_king_safety(const Position* position) {
    EvalInfo info;
    eval_material_info(position, &info);
    int32_t opening = 0;
    eval_king_safety(position, &info, opening);
    return opening;
}

TEST(EvalKingSafety, ShelterStormAndAttackers) {
    const struct {
        const char* fen;
        int32_t expected;
    } cases[] = {
        // Full cover still costs the minimum.
        {"rq2k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", -11},
        // The g-pawn one step up.
        {"rq2k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", -22},
        // No pawns at all.
        {"rq2k3/8/8/8/8/8/8/6K1 w - - 0 1", -144},
        // A black pawn storming on g4.
        {"rq2k3/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", -41},
        // The king on e1 averaged with the better castled square; without rights it keeps e1.
        {"rq2k3/8/8/8/8/8/PPP2PPP/R3K2R w KQ - 0 1", -59},
        {"rq2k3/8/8/8/8/8/PPP2PPP/R3K2R w - - 0 1", -108},
        {"rq2k3/8/8/8/8/8/PPP2PPP/R3K2R w K - 0 1", -59},
        {"rq2k3/8/8/8/8/8/PPP2PPP/R3K2R w Q - 0 1", -59},
        // A single attacker costs nothing.
        {"r3k3/8/8/8/7q/8/5PPP/6K1 w - - 0 1", -11},
        // Queen and rook attack (weight 6, two attackers); the knight on d4 misses the king's squares.
        {"4k3/8/8/8/3n3q/8/5PPP/5rK1 w - - 0 1", -71},
        // A bishop whose empty-board lines reach f2 but which is blocked on c5, short of the zone,
        // does not count: queen and rook only, as above.
        {"4k3/8/1b6/2P5/7q/8/5PPP/4r1K1 w - - 0 1", -71},
        // Blocked on e3 inside the zone it counts: three attackers, weight 7.
        {"4k3/8/1b6/8/7q/4P3/5PPP/4r1K1 w - - 0 1", -11 - 7 * 20 * 192 / 256},
        // Neither king is exposed without an enemy queen.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0},
    };
    TestPosition flipped;
    for (const auto& c : cases) {
        TestPosition p(c.fen);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(test_king_safety(p), c.expected);
        position_flip(flipped.position, p);
        EXPECT_EQ(test_king_safety(flipped), -c.expected);
    }
}

TEST(EvalKingSafety, ShelterOfSquares) {
    TestPosition p("rq2k3/8/8/8/8/8/PPP2PPP/R3K2R w KQ - 0 1");
    EXPECT_EQ(eval_king_shelter(p, E1, WHITE), 108);
    EXPECT_EQ(eval_king_shelter(p, G1, WHITE), 11);
    EXPECT_EQ(eval_king_shelter(p, B1, WHITE), 11);
    // On the edge file only two files count: h1 has g and h (2 x 0 + 0 -> 11), a1 likewise.
    EXPECT_EQ(eval_king_shelter(p, H1, WHITE), 11);
    EXPECT_EQ(eval_king_shelter(p, A1, WHITE), 11);
    // Pawns behind the king give no cover: on the third rank the king has none.
    EXPECT_EQ(eval_king_shelter(p, G3, WHITE), 144);
    // Black's king on e8 has no pawns at all.
    EXPECT_EQ(eval_king_shelter(p, E8, BLACK), 144);
}

}  // namespace
