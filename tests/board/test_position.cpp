// Position record, keys, piece operations and the start position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../position_compare.h"
#include "move.h"
#include "position.h"

namespace {

// The key constants are pinned because other expectations build on them: the start position's key
// and the key text in the dumps change if a key they use does. Row 0 is filled too, although the
// piece codes on a board run from 2 to 13.
TEST(Keys, WorkedValues) {
    EXPECT_EQ(PIECE_KEYS[0][0], 0x97C4AA2F8C7F0AACULL);
    EXPECT_EQ(SIDE_KEY, 0xEEC32B1DDDE5DA82ULL);
}

// Spells out the record of a new position as literals, so it is not checked against code that
// builds it. The board runs from a1 to h8, and a black piece has the odd code after its white
// twin: white rook 8, black rook 9.
TEST(Position, StartRecord) {
    Position* p = position_new();
    // clang-format off
    static const int BOARD[64] = {8, 4, 6, 10, 12, 6, 4, 8, 2, 2, 2, 2, 2, 2, 2, 2,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  3, 3, 3, 3, 3, 3, 3, 3, 9, 5, 7, 11, 13, 7, 5, 9};
    // clang-format on
    for (int s = 0; s < 64; ++s) EXPECT_EQ(p->board[s], BOARD[s]) << s;
    EXPECT_EQ(p->piece_count[WHITE], 16);
    EXPECT_EQ(p->piece_count[BLACK], 16);
    EXPECT_EQ(p->material[WHITE], 5960);
    EXPECT_EQ(p->material[BLACK], 5960);
    EXPECT_EQ(p->pst_opening, 0);
    EXPECT_EQ(p->pst_endgame, 0);
    EXPECT_EQ(p->empty, 0x0000FFFFFFFF0000ULL);
    EXPECT_EQ(p->pieces[WHITE], 0xFFFFULL);
    EXPECT_EQ(p->pieces[BLACK], 0xFFFF000000000000ULL);
    // The rotated copies keep the squares of one line in adjacent bits. Here each byte is one
    // file: its ranks 1, 2, 7 and 8 are occupied, which sets bits 0, 1, 6 and 7 and gives 0xC3
    // eight times.
    EXPECT_EQ(p->occupied_by_file, 0xC3C3C3C3C3C3C3C3ULL);
    EXPECT_EQ(p->occupied_by_antidiagonal, 0xE1F0783C1E0F87C3ULL);
    EXPECT_EQ(p->occupied_by_diagonal, 0x870F1E3C78F0E1C3ULL);
    EXPECT_EQ(p->key, 0x3331D423B34EDBDCULL);
    EXPECT_EQ(p->ply, 0);
    EXPECT_EQ(p->ep_square, 0);
    EXPECT_EQ(p->in_check, 0);
    EXPECT_EQ(p->xside, BLACK);
    EXPECT_EQ(p->castling, 15);
    // The named boards are views into the pieces array that begin at the white code, so
    // pawns[WHITE] is pieces[2] and pawns[BLACK] is pieces[3]. A write through one name shows
    // through the other.
    EXPECT_EQ(p->pawns, &p->pieces[WHITE_PAWN]);
    EXPECT_EQ(p->kings, &p->pieces[WHITE_KING]);
    position_free(p);
}

// googletest builds a new fixture for each test, so p and q both begin as the start position and
// no test sees another's changes. The destructor also runs when an ASSERT leaves a test early,
// which frees both records.
struct PositionTest : testing::Test {
    Position* p = position_new();
    Position* q = position_new();
    ~PositionTest() override {
        position_free(p);
        position_free(q);
    }
};

TEST_F(PositionTest, PieceOperationsAreInverses) {
    // q keeps the state from before the change; once the knight has been added on the empty e4 and
    // removed again, p must compare equal to it.
    position_copy(q, p);
    position_add_piece(p, WHITE_KNIGHT, E4);
    EXPECT_EQ(p->knights[WHITE] & square_bit(E4), square_bit(E4));
    EXPECT_EQ(position_remove_piece(p, E4), WHITE_KNIGHT);
    expect_same_position(p, q);
    // A move equals a removal and an addition.
    position_move_piece(p, WHITE_KNIGHT, G1, F3);
    // q still holds the start position here, so the two-step route begins from the same record as
    // the single move did.
    position_remove_piece(q, G1);
    position_add_piece(q, WHITE_KNIGHT, F3);
    expect_same_position(p, q);
    position_clear(p);
    EXPECT_EQ(p->empty, ~Bitboard(0));
    EXPECT_EQ(p->xside, BLACK);
    EXPECT_EQ(p->material[WHITE] + p->material[BLACK] + p->piece_count[WHITE] + p->piece_count[BLACK], 0);
    // Adding a piece right after the clear shows that the emptied record is ready for use: g1 must
    // be the only knight bit, with nothing left of the earlier ones.
    position_add_piece(p, WHITE_KNIGHT, G1);
    EXPECT_EQ(p->knights[WHITE], square_bit(G1));
    EXPECT_EQ(p->pieces[WHITE_KNIGHT], square_bit(G1));
}

// Each right is one bit, cleared when its rook's corner is touched: h1 clears 1, a1 clears 2, h8
// clears 4 and a8 clears 8. So 15 becomes 14 on h1 and 7 on a8, while e1 and d4 leave it alone and
// a right already gone stays gone.
TEST_F(PositionTest, CastlingCorners) {
    struct Case {
        int rights;
        Square square;
        int expected;
    } cases[] = {{15, E1, 15}, {15, D4, 15}, {15, H1, 14}, {15, A1, 13}, {15, H8, 11}, {15, A8, 7}, {0, A8, 0}};
    for (const Case& c : cases) {
        p->castling = c.rights;
        position_update_castling(p, c.square);
        EXPECT_EQ(p->castling, c.expected) << c.square;
    }
}

// The castling field names each right's rook by KQkq (the outermost rook on
// that side of the king), by its file letter (Shredder-FEN), or by the inner
// rook's letter (X-FEN); a letter with no rook of that colour on its first
// rank, on that file and beside the king, grants nothing.
TEST_F(PositionTest, FenCastlingFieldNamesTheRooks) {
    struct Case {
        const char* fen;
        int castling;
        Square rooks[4];  // by right: white king side, white queen side, black king side, black queen side
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 15, {H1, A1, H8, A8}},
        {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1", 15, {G1, B1, G8, B8}},
        {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQkq - 0 1", 15, {G1, B1, G8, B8}},
        {"1r1k2rr/8/8/8/8/8/8/RR1K2R1 w KQkq - 0 1", 15, {G1, A1, H8, B8}},  // the outermost rooks
        {"1r1k2rr/8/8/8/8/8/8/RR1K2R1 w KBgb - 0 1", 15, {G1, B1, G8, B8}},  // inner rooks by letter
        {"rk4rr/8/8/8/8/8/8/RK4RR w GAga - 0 1", 15, {G1, A1, G8, A8}},      // and outer ones
        {"1r1k2rr/8/8/8/8/8/8/RR1K2R1 w CDEhx - 0 1", 4, {H1, A1, H8, A8}},  // no rook on c1, the king's file, e1
        {"4k3/8/8/8/8/8/8/R3K2R w Hq - 0 1", 1, {H1, A1, H8, A8}},           // no black rook
        {"4k3/8/8/8/4K3/8/8/R6R w AH - 0 1", 0, {H1, A1, H8, A8}},           // king off its first rank
        {"rk6/8/8/8/8/8/8/4K3 b a - 0 1", 8, {H1, A1, H8, A8}},
        {"2r1k3/8/8/8/8/8/8/4K3 b C - 0 1", 0, {H1, A1, H8, A8}},  // upper case is White's
    };
    for (const Case& c : cases) {
        ASSERT_EQ(position_set_fen(q, c.fen), nullptr) << c.fen;
        EXPECT_EQ(q->castling, c.castling) << c.fen;
        for (int r = 0; r < 4; ++r) {
            // Only a granted right has a rook to compare, so the squares listed for the others are
            // not looked at: with castling 4, only r = 2, Black's king side, is checked.
            if (!(c.castling & (1 << r))) continue;
            EXPECT_EQ(q->castling_rook[r], c.rooks[r]) << c.fen << " right " << r;
        }
        // The FEN written of it names the same rooks: KQkq for the outermost,
        // a file letter for an inner one.
        char written[POSITION_FEN_SIZE];
        position_to_fen(q, 1, written);
        // q is overwritten from its own text, so the second round compares with the values in the
        // table and not with what q held before.
        ASSERT_EQ(position_set_fen(q, written), nullptr) << written;
        EXPECT_EQ(q->castling, c.castling) << written;
        for (int r = 0; r < 4; ++r)
            if (c.castling & (1 << r)) EXPECT_EQ(q->castling_rook[r], c.rooks[r]) << written << " right " << r;
    }
    // The standard start position read with file letters is the start position.
    ASSERT_EQ(position_set_fen(q, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"), nullptr);
    expect_same_position(p, q);
}

TEST_F(PositionTest, FenReaderAgreesWithTheStartPosition) {
    // Sets the reader's result against position_new, whose fields StartRecord pins one by one.
    ASSERT_EQ(position_set_fen(q, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), nullptr);
    expect_same_position(p, q);
    // Tabs and extra spaces between fields, and text after the FEN.
    ASSERT_EQ(position_set_fen(q, "  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR \t w\t\tKQkq   -  37 1 moves e2e4"),
              nullptr);
    expect_same_position(p, q);
    // The text gives a half-move clock of 37, yet the record starts its count at 0. The move after
    // the FEN is not played either, or the comparison above would fail.
    EXPECT_EQ(q->fifty[0], 0);
}

TEST_F(PositionTest, FenFields) {
    // After e2e4: the en-passant square enters the key as its number.
    ASSERT_EQ(position_set_fen(q, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"), nullptr);
    EXPECT_EQ(q->ep_square, E3);
    // e3 is square 2 * 8 + 4 = 20. The key follows from the start key by XOR: the pawn leaves e2,
    // enters e4, the side changes and 20 goes in. The start position has en-passant square 0,
    // meaning none, which adds nothing to its key.
    EXPECT_EQ(q->key, p->key ^ PIECE_KEYS[WHITE_PAWN][E2] ^ PIECE_KEYS[WHITE_PAWN][E4] ^ SIDE_KEY ^ 20);
    ASSERT_EQ(position_set_fen(q, "4k3/8/8/8/8/8/8/4K2R w K - 0 1"), nullptr);
    EXPECT_EQ(q->castling, 1);
    EXPECT_EQ(q->in_check, 0);
    ASSERT_EQ(position_set_fen(q, "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"), nullptr);
    EXPECT_EQ(q->side, BLACK);
    // in_check is worked out from the board for the side to move: the rook on e1 sees the black
    // king on e8 along the open file.
    EXPECT_EQ(q->in_check, 1);
    // Swapping only the side to move changes the key by exactly SIDE_KEY.
    uint64_t black_key = q->key;
    ASSERT_EQ(position_set_fen(q, "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"), nullptr);
    // The placement is the same in both keys and cancels under XOR, and neither has an en-passant
    // square, so SIDE_KEY alone is left.
    EXPECT_EQ(q->key ^ black_key, SIDE_KEY);
}

// Rights and en-passant squares that do not fit the board are dropped while the FEN itself is
// accepted. With no rook on h1 or h8, KQkq keeps only the queen sides, 2 + 8 = 10; with the white
// king on e2 only Black's rights stay, 4 + 8 = 12.
TEST_F(PositionTest, FenDropsInconsistentRightsAndEnPassant) {
    struct Case {
        const char* fen;
        int castling;
        int ep;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", 1, 0},      // no a1 rook, no black rooks
        {"r3k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 10, 0},    // no h1 or h8 rook
        {"r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1", 12, 0},  // white king off its first rank
        {"r7/4k3/8/8/8/8/8/R3K2R w KQkq - 0 1", 3, 0},    // black king off its first rank
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 15, E3},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq d3 0 1", 15, 0},    // no pawn in front
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 15, 0},    // wrong rank for the mover
        {"rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", 15, 0},  // occupied
        {"4k3/4p3/8/4p3/8/8/8/4K3 w - e6 0 1", 0, 0},                              // e7 occupied: no pawn came from it
        {"4k3/8/8/8/4P3/8/4P3/4K3 b - e3 0 1", 0, 0},                              // e2 occupied
        {"4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1", 0, E6},
        {"4k3/8/4n3/4p3/8/8/8/4K3 w - e6 0 1", 0, 0},  // e6 occupied
    };
    for (const Case& c : cases) {
        ASSERT_EQ(position_set_fen(q, c.fen), nullptr) << c.fen;
        EXPECT_EQ(q->castling, c.castling) << c.fen;
        EXPECT_EQ(q->ep_square, c.ep) << c.fen;
        uint64_t key = q->key;
        // Rebuilds the key from the placement, the side and the en-passant square that was kept. A
        // dropped square must leave no trace in the key, and the castling rights have no part in
        // it.
        q->key = 0;
        for (Square s = 0; s < 64; ++s)
            if (q->board[s]) q->key ^= PIECE_KEYS[q->board[s]][s];
        if (q->side == BLACK) q->key ^= SIDE_KEY;
        q->key ^= uint64_t(q->ep_square);
        EXPECT_EQ(q->key, key) << c.fen;
    }
}

// The piece limits allow for promotion: four white knights are two more than the start set, but
// seven pawns leave only one missing, so that FEN is refused. A field also needs a character after
// it, which is why a complete placement at the end of the text still counts as unfinished.
TEST_F(PositionTest, BadFenIsRefusedWithItsReason) {
    struct Case {
        const char* fen;
        const char* message;
    } cases[] = {
        {"", "the text ends inside the placement field"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "the text ends inside the placement field"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ", "the text ends before the side to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "the text ends after the side to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", "the text ends inside the castling field"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", "unexpected character 'X'"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN\x01 w - - 0 1", "unexpected byte 0x01"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "does not have eight ranks"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "more than eight ranks"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "unexpected character '9'"},
        {"rnbqkbnr/pppppppp/7n1/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than eight squares"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than eight squares"},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "does not have eight squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1", "exactly one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1", "exactly one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w kq - 0 1", "a pawn stands on the first or last rank"},
        {"pnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "a pawn stands on the first or last rank"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq\n", "the text ends before the en-passant field"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq moves e2e4", "neither - nor a square"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq 0 1", "neither - nor a square"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3x 0 1", "neither - nor a square"},
        {"4k3/8/8/8/8/8/8/4K3 w - z9 0 1", "neither - nor a square"},
        {"QQQQQQQK/Q6Q/Q6Q/Q6Q/Q6Q/QQ5Q/rrQ4Q/krQQQQQB w - - 0 1", "more than 16 pieces"},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "more than 8 pawns"},
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "more than 8 pawns"},
        {"4k3/8/8/8/8/NN6/1PPPPPPP/1N2K1N1 w - - 0 1", "more promoted pieces than missing pawns"},
        {"qqqk4/8/8/8/8/8/1ppppppp/4K3 b - - 0 1", "more promoted pieces than missing pawns"},
    };
    for (const Case& c : cases) {
        const char* error = position_set_fen(q, c.fen);
        // This has to be an ASSERT, since the next lines build a std::string from error, which
        // must not be null.
        ASSERT_NE(error, nullptr) << c.fen;
        EXPECT_NE(std::string(error).find(c.message), std::string::npos) << c.fen << " -> " << error;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test of the prefix.
        EXPECT_EQ(std::string(error).rfind("Bad FEN: ", 0), 0u);
    }
}

TEST_F(PositionTest, StartPositionDump) {
    // The board is printed from rank 8 down, with # for an empty light square and a blank for an
    // empty dark one. The key appears as two decimal numbers run together, low half first:
    // 0xB34EDBDC is 3008289756 and 0x3331D423 is 858903587.
    EXPECT_EQ(position_dump(p),
              "rnbqkbnr\npppppppp\n# # # # \n # # # #\n# # # # \n # # # #\nPPPPPPPP\nRNBQKBNR\n\n"
              "Player: WHITE\nPly:0\nEn passant:0\nCastling:15\nCheck:0\nFifty moves role:0\nRepeat:0\n"
              "Material:0\neval(opening/endgame):0/0\nKey:3008289756858903587\nHistory: \n");
}

TEST_F(PositionTest, DumpAfterMoves) {
    move_play_list(p, "e2e4 e7e5 g1f3");
    // The two pawn moves keep the fifty-move count at 0 and the knight move raises it to 1. That
    // knight move also ends the en-passant chance e7e5 gave.
    EXPECT_EQ(position_dump(p),
              "rnbqkbnr\npppp ppp\n# # # # \n # #p# #\n# # P # \n # # N #\nPPPP#PPP\nRNBQKB R\n\n"
              "Player: BLACK\nPly:3\nEn passant:0\nCastling:15\nCheck:0\nFifty moves role:1\nRepeat:0\n"
              "Material:0\neval(opening/endgame):40/30\nKey:33584362403961864409\nHistory: e2e4 e7e5 g1f3 \n");
    position_set_start(p);
    // Both knights go out and come back, so after four plies the board and the side to move are
    // those of the start: the key text matches again and one repeat is counted.
    move_play_list(p, "g1f3 g8f6 f3g1 f6g8");
    std::string dump = position_dump(p);
    EXPECT_NE(dump.find("Repeat:1\n"), std::string::npos);
    EXPECT_NE(dump.find("Key:3008289756858903587\n"), std::string::npos);
    position_set_start(p);
    move_play_list(p, "e2e4");
    // e2e4 records e3, square 20, although no black pawn stands where it could capture there.
    EXPECT_NE(position_dump(p).find("En passant:20\n"), std::string::npos);
}

TEST_F(PositionTest, ValidateCatchesBrokenRecords) {
    position_validate(p);  // returns normally
    // EXPECT_EXIT runs its block in a child process, so the damage never reaches p here and each
    // block starts from an intact record. The message is a regular expression, hence the escaped
    // brackets.
    EXPECT_EXIT(
        {
            p->material[WHITE] += 100;
            position_validate(p);
        },
        testing::ExitedWithCode(1), "Wrong material value \\(0\\) !!!");
    // Only the board array claims a knight, code 4, on e4; the bitboards still show the square as
    // empty.
    EXPECT_EXIT(
        {
            p->board[E4] = WHITE_KNIGHT;
            position_validate(p);
        },
        testing::ExitedWithCode(1), "Wrong pieces type \\(4\\) !!!");
    // a1, square 0, already holds the white rook, code 8, and now gets the bit of a black knight,
    // code 5. The extra 300 keeps Black's material in step with the added knight, so that the
    // doubled square is what gets reported.
    EXPECT_EXIT(
        {
            p->pieces[BLACK_KNIGHT] |= square_bit(A1);
            p->material[BLACK] += 300;
            position_validate(p);
        },
        testing::ExitedWithCode(1), "Doubled bitboard pieces \\(8,5 => 0\\) !!!");
}

}  // namespace
