// Long algebraic text of squares and moves.
#include <atomic>
#include <cstdio>

#include "move.h"

// How castling is written: as the king taking its rook in Chess960.
static std::atomic<bool> move_text_chess960_mode{false};

void move_text_set_chess960(bool chess960) { move_text_chess960_mode.store(chess960, std::memory_order_relaxed); }

bool move_text_chess960() { return move_text_chess960_mode.load(std::memory_order_relaxed); }

void square_to_text(unsigned square, char* out) {
    out[0] = char('a' + (square & 7));
    out[1] = char('1' + ((square >> 3) & 7));
    out[2] = '\0';
}

void move_to_text(Move m, char* out) {
    static constexpr char PROMOTION_LETTER[8] = {'n', 'n', 'b', 'b', 'r', 'r', 'q', 'q'};
    unsigned to = move_to(m);
    if (move_is_castling(m) && !move_text_chess960()) {
        // The king's own destination, when that is two files away (so that
        // no other king move has the same text).
        const Square king_to = castle_king_to(move_castling_index(m));
        const int files = king_to - move_from(m);
        if (files == 2 || files == -2) to = unsigned(king_to);
    }
    square_to_text(move_from(m), out);
    square_to_text(to, out + 2);
    unsigned p = move_promotion(m);
    if (p - 4 <= 7) {
        out[4] = PROMOTION_LETTER[p - 4];
        out[5] = '\0';
    }
}

void move_print(Move m) {
    char text[6];
    move_to_text(m, text);
    printf("%s", text);
}
