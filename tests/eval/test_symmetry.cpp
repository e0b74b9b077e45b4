// Colour symmetry: the colour-flipped position (board mirrored, colours, side
// to move and castling rights swapped) evaluates the same for the side to
// move, and every term is exactly negated. The rules are colour-symmetric
// throughout, so there is no exception to allow for.
#include <random>
#include <string>

#include "eval_test_util.h"
#include "move.h"

namespace {

// Expects every term of the flipped position to be the negated term of the original.
void expect_flip_symmetric(const Position* original, Position* flipped, const std::string& label) {
    position_flip(flipped, original);
    EvalTerms a, b;
    int32_t score = eval_evaluate_terms(test_cache(), original, &a);
    int32_t flipped_score = eval_evaluate_terms(test_cache(), flipped, &b);
    SCOPED_TRACE(label);
    ASSERT_EQ(score, flipped_score);
    ASSERT_EQ(eval_evaluate(test_cache(), original), score);
    ASSERT_EQ(a.small_endgame, b.small_endgame);
    if (a.small_endgame) return;
    const EvalPair EvalTerms::*pairs[] = {&EvalTerms::material,     &EvalTerms::pst,      &EvalTerms::pawns,
                                          &EvalTerms::side_to_move, &EvalTerms::patterns, &EvalTerms::pieces,
                                          &EvalTerms::passed_pawns, &EvalTerms::total};
    const char* names[] = {"material", "pst", "pawns", "side to move", "patterns", "pieces", "passed", "total"};
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ((a.*pairs[i]).opening, -(b.*pairs[i]).opening) << names[i];
        ASSERT_EQ((a.*pairs[i]).endgame, -(b.*pairs[i]).endgame) << names[i];
    }
    ASSERT_EQ(a.king_safety, -b.king_safety);
    ASSERT_EQ(a.phase, b.phase);
}

// Board text of a position for failure messages.
std::string test_placement(const Position* position) {
    std::string text;
    for (int r = 7; r >= 0; --r) {
        for (int f = 0; f < 8; ++f) text += PIECE_LETTERS[position->board[r * 8 + f]];
        text += r ? '/' : ' ';
    }
    text += position->side == WHITE ? "w" : "b";
    text += " castling " + std::to_string(position->castling);
    return text;
}

// Fills the empty position with a random legal-looking placement: one king
// each, no adjacent kings, no pawns on the back ranks, the side not to move not
// in check; castling rights only where king and rook stand at home. Returns
// false when the draw has to be repeated.
bool test_random_position(Position* position, std::mt19937& rng) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    Square white_king = pick(64), black_king = pick(64);
    if (square_distance(white_king, black_king) < 2) return false;
    position_add_piece(position, WHITE_KING, white_king);
    position_add_piece(position, BLACK_KING, black_king);
    // Weighted types: pawns most often, then minors, rooks, queens.
    static constexpr int TYPES[] = {PAWN, PAWN, PAWN, PAWN, KNIGHT, BISHOP, KNIGHT, BISHOP, ROOK, ROOK, QUEEN};
    for (int c = WHITE; c <= BLACK; ++c) {
        int count = pick(16);
        for (int i = 0; i < count; ++i) {
            int type = TYPES[pick(11)];
            Square s = pick(64);
            if (position->board[s] != NO_PIECE) continue;
            if (type == PAWN && (square_rank(s) == 0 || square_rank(s) == 7)) continue;
            position_add_piece(position, type * 2 + c, s);
        }
    }
    position->side = pick(2);
    position->xside = position->side ^ 1;
    if (position_square_attacked(position, bitboard_first(position->kings[position->xside]), position->side))
        return false;
    position->in_check = position_in_check(position);
    int rights = pick(16);
    const int* board = position->board;
    if (board[E1] != WHITE_KING || board[H1] != WHITE_ROOK) rights &= ~CASTLE_WHITE_KING;
    if (board[E1] != WHITE_KING || board[A1] != WHITE_ROOK) rights &= ~CASTLE_WHITE_QUEEN;
    if (board[E8] != BLACK_KING || board[H8] != BLACK_ROOK) rights &= ~CASTLE_BLACK_KING;
    if (board[E8] != BLACK_KING || board[A8] != BLACK_ROOK) rights &= ~CASTLE_BLACK_QUEEN;
    position->castling = rights;
    return true;
}

TEST(EvalSymmetry, RandomPositions) {
    std::mt19937 rng(20240611);
    TestPosition original, flipped;
    int checked = 0;
    while (checked < 100000) {
        position_empty_board(original.position);
        if (!test_random_position(original.position, rng)) continue;
        expect_flip_symmetric(original, flipped.position, test_placement(original));
        if (HasFatalFailure()) return;
        ++checked;
    }
}

// Random positions built around kings castled or still at home, so that the
// shelter, the castling alternatives and the patterns come up often.
TEST(EvalSymmetry, RandomPositionsAroundHomeKings) {
    std::mt19937 rng(7);
    TestPosition original, flipped;
    static const char* BASES[] = {
        "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",
        "rnbq1rk1/ppp2ppp/3p1n2/4p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1",
        "2kr3r/ppp2ppp/2n5/8/8/5N2/PPP2PPP/2KR3R b - - 0 1",
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP4/PPP2PPP/R1BQK1NR b KQkq - 0 1",
    };
    int checked = 0;
    while (checked < 10000) {
        const char* fen = BASES[rng() % 4];
        if (const char* error = position_set_fen(original.position, fen)) FAIL() << error;
        // Remove a few men and scatter a few others.
        for (int i = int(rng() % 6); i > 0; --i) {
            Square s = Square(rng() % 64);
            int piece = original.position->board[s];
            if (piece != NO_PIECE && piece != WHITE_KING && piece != BLACK_KING)
                position_remove_piece(original.position, s);
        }
        for (int i = int(rng() % 4); i > 0; --i) {
            Square s = Square(rng() % 64);
            int piece = 2 + int(rng() % 10);
            if (original.position->board[s] != NO_PIECE) continue;
            if (piece <= BLACK_PAWN && (square_rank(s) == 0 || square_rank(s) == 7)) continue;
            position_add_piece(original.position, piece, s);
        }
        original.position->side = int32_t(rng() % 2);
        original.position->xside = original.position->side ^ 1;
        if (position_square_attacked(original, bitboard_first(original.position->kings[original.position->xside]),
                                     original.position->side))
            continue;
        expect_flip_symmetric(original, flipped.position, test_placement(original));
        if (HasFatalFailure()) return;
        ++checked;
    }
}

// Evaluates every position of a legal-move walk and its flip.
void test_walk(Position* position, Position* flipped, int depth, int& checked) {
    expect_flip_symmetric(position, flipped, test_placement(position));
    ++checked;
    if (depth == 0 || testing::Test::HasFatalFailure()) return;
    MoveList list;
    movegen_all(position, &list);
    for (int i = 0; i < list.count; ++i) {
        if (!move_make(position, list.moves[i])) continue;
        test_walk(position, flipped, depth - 1, checked);
        move_unmake(position);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(EvalSymmetry, PerftWalks) {
    static const char* FENS[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/5pk1/6p1/3P4/8/6P1/5PK1/8 w - - 0 1",
    };
    TestPosition position, flipped;
    int checked = 0;
    for (const char* fen : FENS) {
        if (const char* error = position_set_fen(position.position, fen)) FAIL() << error;
        test_walk(position.position, flipped.position, 3, checked);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(checked, 100000);
}

}  // namespace

// Every piece on every square it may stand on, added to boards with kings in
// corners and on edges: no term may read off the board (run under the
// sanitizers), and the flip stays symmetric.
TEST(EvalSymmetry, EveryPieceOnEverySquare) {
    static const char* BASES[] = {
        "q3k2r/p6p/8/8/8/8/P6P/Q3K2R w Kk - 0 1",
        "q6k/6pp/8/8/8/8/PP6/K6Q b - - 0 1",
        "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1",
        "7k/1p4p1/8/8/8/8/1P4P1/7K w - - 0 1",
    };
    TestPosition position, flipped;
    int checked = 0;
    for (const char* fen : BASES)
        for (int piece = WHITE_PAWN; piece <= BLACK_QUEEN; ++piece)
            for (Square s = 0; s < 64; ++s) {
                if (const char* error = position_set_fen(position.position, fen)) FAIL() << error;
                if (position->board[s] != NO_PIECE) continue;
                if (piece <= BLACK_PAWN && (square_rank(s) == 0 || square_rank(s) == 7)) continue;
                position_add_piece(position.position, piece, s);
                if (position_square_attacked(position, bitboard_first(position->kings[position->xside]),
                                             position->side))
                    continue;
                expect_flip_symmetric(position, flipped.position, test_placement(position));
                if (HasFatalFailure()) return;
                ++checked;
            }
    EXPECT_GT(checked, 2000);
}
