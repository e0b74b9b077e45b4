// Field-by-field comparison of two position records for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "position.h"

// Expects two records to hold the same placement, totals, key and state; with
// `history`, also the same game history up to the current ply.
inline void expect_same_position(const Position* a, const Position* b, bool history = true) {
    EXPECT_EQ(0, memcmp(a->pieces, b->pieces, sizeof a->pieces));
    EXPECT_EQ(a->empty, b->empty);
    EXPECT_EQ(a->occupied_by_file, b->occupied_by_file);
    EXPECT_EQ(a->occupied_by_diagonal, b->occupied_by_diagonal);
    EXPECT_EQ(a->occupied_by_antidiagonal, b->occupied_by_antidiagonal);
    EXPECT_EQ(a->key, b->key);
    EXPECT_EQ(a->ply, b->ply);
    EXPECT_EQ(a->side, b->side);
    EXPECT_EQ(a->xside, b->xside);
    EXPECT_EQ(a->ep_square, b->ep_square);
    EXPECT_EQ(a->castling, b->castling);
    EXPECT_EQ(a->in_check, b->in_check);
    EXPECT_EQ(0, memcmp(a->board, b->board, sizeof a->board));
    EXPECT_EQ(0, memcmp(a->piece_count, b->piece_count, sizeof a->piece_count));
    EXPECT_EQ(0, memcmp(a->material, b->material, sizeof a->material));
    EXPECT_EQ(a->pst_opening, b->pst_opening);
    EXPECT_EQ(a->pst_endgame, b->pst_endgame);
    // The squares of the rights both have (those of a lost right no longer matter).
    for (int r = 0; r < 4; ++r) {
        if (!(a->castling & b->castling & (1 << r))) continue;
        EXPECT_EQ(a->castling_rook[r], b->castling_rook[r]) << r;
        EXPECT_EQ(a->castling_empty[r], b->castling_empty[r]) << r;
        EXPECT_EQ(a->castling_safe[r], b->castling_safe[r]) << r;
    }
    for (int s = 0; s < 64; ++s) EXPECT_EQ(a->castling_keep[s] & a->castling, b->castling_keep[s] & b->castling) << s;
    if (!history || a->ply != b->ply) return;
    for (int p = 0; p < a->ply; ++p) {
        EXPECT_EQ(a->key_history[p], b->key_history[p]) << p;
        EXPECT_EQ(a->move_history[p], b->move_history[p]) << p;
    }
    for (int p = 0; p <= a->ply; ++p) EXPECT_EQ(a->fifty[p], b->fifty[p]) << p;
}
