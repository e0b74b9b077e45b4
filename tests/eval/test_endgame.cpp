// Endings with at most four men, as the driver returns them.
#include "eval_test_util.h"

namespace {

TEST(EvalEndgame, MaterialRulesAndMates) {
    const struct {
        const char* fen;
        int32_t expected;
    } cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", 0},
        // Queen: the king on the edge, kings 7 apart.
        {"k7/8/8/8/8/8/8/KQ6 w - - 0 1", 1212},
        {"k7/8/8/8/8/8/8/KQ6 b - - 0 1", -1212},
        // Rook.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 1112},
        {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", -1112},
        {"8/8/3k4/8/8/8/8/KR6 w - - 0 1", 1087},
        // The stronger side found from Black's point of view too.
        {"kr6/8/8/8/8/3K4/8/8 b - - 0 1", 1087},
        {"kr6/8/8/8/8/3K4/8/8 w - - 0 1", -1087},
        // Bishop and knight: the light bishop's corners are h1 and a8.
        {"7k/8/8/8/8/8/8/KBN5 w - - 0 1", 737},
        {"k7/8/8/8/8/8/8/KBN5 w - - 0 1", 912},
        {"k7/8/8/8/8/8/8/KBN5 b - - 0 1", -912},
        // Two bishops of both colours, and of one colour only.
        {"k7/8/8/8/8/8/8/KBB5 w - - 0 1", 1012},
        {"k7/8/8/8/8/8/8/KBB5 b - - 0 1", -1012},
        {"7k/8/8/8/8/8/1B6/B5K1 w - - 0 1", 0},
        {"8/8/8/4k3/8/8/8/KBB5 w - - 0 1", 975},
        // King and pawn: plain material.
        {"8/8/8/8/8/8/P7/K6k w - - 0 1", 100},
        {"8/8/8/8/8/8/P7/K6k b - - 0 1", -100},
        // Known draws.
        {"k7/8/8/8/8/8/8/KN6 w - - 0 1", 0},
        {"k7/8/8/8/8/8/8/KB6 b - - 0 1", 0},
        {"k7/8/8/8/8/8/8/KQ5n w - - 0 1", 0},
        {"kb6/8/8/8/8/8/8/KN6 w - - 0 1", 0},
        {"kr6/8/8/8/8/8/8/KR6 w - - 0 1", 0},
        {"kb6/8/8/8/8/8/8/KR6 w - - 0 1", 0},
        {"kn6/8/8/8/8/8/8/KR6 w - - 0 1", 0},
        {"k7/8/8/8/8/8/8/KNN5 w - - 0 1", 0},
        // Not draws by the table: plain material.
        {"k7/8/8/8/8/8/8/KQ5r b - - 0 1", -400},
        {"k7/p7/8/8/8/8/8/KB6 w - - 0 1", 230},
        {"k7/8/8/8/8/8/8/KRR5 b - - 0 1", -1000},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(eval_endgame(p), c.expected);
        EXPECT_EQ(eval_evaluate(test_cache(), p), c.expected);
    }
}

}  // namespace
