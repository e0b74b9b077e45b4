// The debug board dump, the consistency checker and the bitboard prints.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "fatal.h"
#include "output.h"
#include "position.h"

// The text of a move of the history in coordinate notation (e2e4, e7e8q).
// The move code: bits 0-5 the origin, 6-9 the promotion piece code (4..11),
// 10-15 the destination.
static void dump_move_text(Move m, char* out) {
    // Indexed by promotion code minus 4. The two colours of a piece have neighbouring codes, so
    // each letter appears twice: codes 10 and 11 give indexes 6 and 7, both 'q'.
    static constexpr char PROMOTION_LETTER[8] = {'n', 'n', 'b', 'b', 'r', 'r', 'q', 'q'};
    const unsigned from = m & 63u;
    const unsigned to = unsigned(m) >> 10;
    out[0] = char('a' + (from & 7));
    out[1] = char('1' + (from >> 3));
    out[2] = char('a' + (to & 7));
    out[3] = char('1' + (to >> 3));
    unsigned promotion = (m >> 6) & 15u;
    // The subtraction is unsigned, so codes below 4 wrap to huge values and fail the test. A move
    // without promotion thus ends after four characters.
    out[4] = promotion - 4 <= 7 ? PROMOTION_LETTER[promotion - 4] : '\0';
    out[5] = '\0';
}

// Eight rows of eight squares, rank 8 first, each closed by a newline except the last, where the
// terminating NUL takes that place.
static constexpr char BOARD_TEMPLATE[] =
    "# # # # \n # # # #\n# # # # \n # # # #\n# # # # \n # # # #\n# # # # \n # # # #";

// Appends printf-style text to out.
static void dump_append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void dump_append(std::string& out, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, so it is clamped to the 255 characters the buffer
    // can hold; a negative result appends nothing.
    out.append(buffer, size_t(n < 0 ? 0 : n < int(sizeof buffer) ? n : int(sizeof buffer) - 1));
}

std::string position_dump(const Position* position) {
    char picture[sizeof BOARD_TEMPLATE];
    memcpy(picture, BOARD_TEMPLATE, sizeof BOARD_TEMPLATE);
    // A row takes 9 characters with its newline, so e4 (square 28, rank 3, file 4) lands at 4 * 9
    // + 4 = 40. Empty squares keep the template's character.
    for (Square s = 0; s < 64; ++s)
        if (position->board[s] > 1)
            picture[(7 - square_rank(s)) * 9 + square_file(s)] = PIECE_LETTERS[position->board[s]];
    std::string out;
    // A history move takes at most 6 characters: five of text and a space.
    out.reserve(512 + 6 * size_t(position->ply));
    out += picture;
    out += "\n\n";
    out += position->side == WHITE ? "Player: WHITE\n" : "Player: BLACK\n";
    dump_append(out, "Ply:%d\n", position->ply);
    dump_append(out, "En passant:%d\n", position->ep_square);
    dump_append(out, "Castling:%d\n", position->castling);
    dump_append(out, "Check:%d\n", position->in_check);
    dump_append(out, "Fifty moves role:%d\n", position->fifty[position->ply]);
    dump_append(out, "Repeat:%d\n", position_repetition_count(position));
    dump_append(out, "Material:%d\n", position->material[WHITE] - position->material[BLACK]);
    dump_append(out, "eval(opening/endgame):%d/%d\n", position->pst_opening, position->pst_endgame);
    dump_append(out, "Key:%u%u\n", unsigned(position->key & 0xFFFFFFFFu), unsigned(position->key >> 32));
    out += "History: ";
    for (int p = 0; p < position->ply; ++p) {
        char text[6];
        dump_move_text(position->move_history[p], text);
        out += text;
        out += ' ';
    }
    out += '\n';
    return out;
}

void position_print(const Position* position) {
    std::string dump = position_dump(position);
    output_write(dump.data(), dump.size());
}

// Each failure prints the board before calling fatal_error, because that call does not come back:
// its handler exits or throws.
void position_validate(const Position* position) {
    int v = 0;
    // Steps through the white codes; c + 1 is the same piece in black. Kings are left out of the
    // sum.
    for (int c = WHITE_PAWN; c <= WHITE_QUEEN; c += 2)
        v += bitboard_count(position->pieces[c]) * PIECE_VALUE[c] -
             bitboard_count(position->pieces[c + 1]) * PIECE_VALUE[c + 1];
    if (position->material[WHITE] - position->material[BLACK] != v) {
        position_print(position);
        fatal_error("Wrong material value (%d) !!!\n", v);
    }
    for (Square s = 0; s < 64; ++s) {
        int c = position->board[s];
        if (c == NO_PIECE) continue;
        // The range test must come first, since c indexes pieces in the last operand.
        if (c < 2 || c > 13 || !(position->pieces[c] & square_bit(s))) {
            position_print(position);
            fatal_error("Wrong pieces type (%d) !!!\n", c);
        }
        // A square's bit may be set in one piece bitboard only, the one its board code names.
        for (int j = 2; j < 14; ++j)
            if (j != c && (position->pieces[j] & square_bit(s))) {
                position_print(position);
                fatal_error("Doubled bitboard pieces (%d,%d => %d) !!!\n", c, j, s);
            }
    }
    // Other code passes the king bitboard to bitboard_first, which needs a set bit.
    if (!position->kings[WHITE]) {
        position_print(position);
        fatal_error("Board without white king !!!\n");
    }
    if (!position->kings[BLACK]) {
        position_print(position);
        fatal_error("Board without black king !!!\n");
    }
}

void bitboard_print_grid(Bitboard b) {
    char picture[72];
    for (int row = 0; row < 8; ++row) {
        for (int f = 0; f < 8; ++f) picture[row * 9 + f] = (b >> ((7 - row) * 8 + f)) & 1 ? '1' : '0';
        picture[row * 9 + 8] = '\n';
    }
    // Replaces the last row's newline, at 7 * 9 + 8 = 71, with the terminator.
    picture[71] = '\0';
    printf("%s\n\n", picture);
}

void bitboard_print_bits(Bitboard b) {
    char bits[65];
    // The highest bit comes first, so the digits read as a binary number with a1 (bit 0) at the
    // far right.
    for (int i = 0; i < 64; ++i) bits[i] = (b >> (63 - i)) & 1 ? '1' : '0';
    bits[64] = '\0';
    printf("%s\n\n", bits);
}
