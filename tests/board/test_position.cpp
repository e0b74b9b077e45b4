// Position record, keys, piece operations and the start position.
#include <gtest/gtest.h>

#include <cstring>

#include "position.h"

namespace {

TEST(Keys, WorkedValues) {
    EXPECT_EQ(PIECE_KEYS[0][0], 0x97C4AA2F8C7F0AACULL);
    EXPECT_EQ(SIDE_KEY, 0xEEC32B1DDDE5DA82ULL);
}

TEST(Position, StartRecord) {
    Position* p = position_new();
    static const int BOARD[64] = {8, 4, 6, 10, 12, 6, 4, 8, 2, 2, 2, 2, 2, 2, 2, 2,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  3, 3, 3, 3, 3, 3, 3, 3, 9, 5, 7, 11, 13, 7, 5, 9};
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
    EXPECT_EQ(p->occupied_by_file, 0xC3C3C3C3C3C3C3C3ULL);
    EXPECT_EQ(p->occupied_by_antidiagonal, 0xE1F0783C1E0F87C3ULL);
    EXPECT_EQ(p->occupied_by_diagonal, 0x870F1E3C78F0E1C3ULL);
    EXPECT_EQ(p->key, 0x3331D423B34EDBDCULL);
    EXPECT_EQ(p->ply, 0);
    EXPECT_EQ(p->ep_square, 0);
    EXPECT_EQ(p->in_check, 0);
    EXPECT_EQ(p->xside, BLACK);
    EXPECT_EQ(p->castling, 15);
    EXPECT_EQ(p->pawns, &p->pieces[WHITE_PAWN]);
    EXPECT_EQ(p->kings, &p->pieces[WHITE_KING]);
    position_free(p);
}

}  // namespace
