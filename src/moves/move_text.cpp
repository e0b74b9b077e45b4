// Long algebraic text of squares and moves.
#include <cstdio>

#include "move.h"

void square_to_text(unsigned square, char* out) {
    out[0] = char('a' + (square & 7));
    out[1] = char('1' + ((square >> 3) & 7));
    out[2] = '\0';
}

void move_to_text(Move m, char* out) {
    static constexpr char PROMOTION_LETTER[8] = {'n', 'n', 'b', 'b', 'r', 'r', 'q', 'q'};
    square_to_text(move_from(m), out);
    square_to_text(move_to(m), out + 2);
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
