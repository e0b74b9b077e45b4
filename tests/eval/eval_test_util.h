// Helpers of the evaluation tests: positions from FEN and colour-flipped copies.
#pragma once

#include <gtest/gtest.h>

#include "eval.h"
#include "position.h"

// A heap Position set from FEN text, released at the end of the scope.
struct TestPosition {
    Position* position;

    explicit TestPosition(const char* fen) : position(position_new()) {
        if (const char* error = position_set_fen(position, fen)) ADD_FAILURE() << fen << ": " << error;
    }
    TestPosition() : position(position_new()) { position_clear(position); }
    ~TestPosition() { position_free(position); }
    TestPosition(const TestPosition&) = delete;
    TestPosition& operator=(const TestPosition&) = delete;
    const Position* operator->() const { return position; }
    operator const Position*() const { return position; }
};

// Takes every piece off a consistent position (cheaper than clearing the
// whole record with its histories); side, rights and en passant are reset.
inline void position_empty_board(Position* position) {
    for (Bitboard b = ~position->empty; b;) position_remove_piece(position, bitboard_pop_first(b));
    position->side = WHITE;
    position->xside = BLACK;
    position->castling = 0;
    position->ep_square = 0;
    position->in_check = 0;
}

// Writes into dst (any consistent position) the colour-flipped src: board
// mirrored vertically, colours, side to move and castling rights swapped,
// en-passant square mirrored.
inline void position_flip(Position* dst, const Position* src) {
    position_empty_board(dst);
    for (Square s = 0; s < 64; ++s)
        if (src->board[s] != NO_PIECE) position_add_piece(dst, src->board[s] ^ 1, s ^ 56);
    dst->side = src->xside;
    dst->xside = src->side;
    dst->castling = ((src->castling & 3) << 2) | ((src->castling >> 2) & 3);
    dst->ep_square = src->ep_square ? src->ep_square ^ 56 : 0;
    dst->in_check = src->in_check;
}

// What one term routine adds to (opening, endgame), as a pair for comparisons.
struct TermPair {
    int32_t opening;
    int32_t endgame;
    bool operator==(const TermPair&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TermPair& pair) {
    return out << "(" << pair.opening << ", " << pair.endgame << ")";
}

// The pawn-structure term alone; also fills info.
inline TermPair test_pawns(const Position* position, EvalInfo* info) {
    TermPair pair{0, 0};
    eval_material_info(position, info);
    eval_pawns(position, info, pair.opening, pair.endgame);
    return pair;
}

// The evaluation cache of the test process (the tests run on one thread).
inline EvalCache* test_cache() {
    static EvalCache* cache = eval_cache_new();
    return cache;
}
