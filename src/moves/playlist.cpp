// Plays the move list of a position command: each token is matched against
// the generated moves and made, and a token that cannot be played stops the
// process with the board printed first.
#include <cstdio>

#include "fatal.h"
#include "move.h"

namespace {

// Longest move text (a promotion such as e7e8q).
constexpr int MOVE_TEXT_MAX = 5;

// Whether c separates tokens (the C library's white space).
bool playlist_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// ASCII lower case of c.
char playlist_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether the token of `length` characters equals the text, ignoring ASCII case.
bool playlist_token_equals(const char* token, int length, const char* text) {
    for (int k = 0; k < length; ++k)
        if (text[k] == '\0' || playlist_lower(token[k]) != playlist_lower(text[k])) return false;
    return text[length] == '\0';
}

}  // namespace

// The generated move whose text is the token, or MOVE_NULL. In Chess960 a
// token no move is written as, from the king's square to where a castling
// takes the king (some interfaces write castling so), is that castling.
Move move_from_text(const Position* position, const char* token, int length) {
    if (length > MOVE_TEXT_MAX) return MOVE_NULL;
    MoveList list;
    movegen_all(position, &list);
    for (int k = 0; k < list.count; ++k) {
        char text[6];
        move_to_text(list.moves[k], text);
        if (playlist_token_equals(token, length, text)) return list.moves[k];
    }
    if (!move_text_chess960() || length != 4) return MOVE_NULL;
    for (int k = 0; k < list.count; ++k) {
        const Move m = list.moves[k];
        if (!move_is_castling(m)) continue;
        char text[6];
        square_to_text(move_from(m), text);
        square_to_text(castle_king_to(move_castling_index(m)), text + 2);
        if (playlist_token_equals(token, length, text)) return m;
    }
    return MOVE_NULL;
}

namespace {

// Prints the board the token failed in, so the message can follow it.
void playlist_print_board(const Position* position) {
    position_print(position);
    fflush(stdout);
}

}  // namespace

// Matches and makes each token of the text in turn.
void move_play_list(Position* position, const char* text) {
    const char* cursor = text ? text : "";
    for (;;) {
        while (playlist_is_space(*cursor)) ++cursor;
        if (*cursor == '\0') return;
        const char* token = cursor;
        while (*cursor != '\0' && !playlist_is_space(*cursor)) ++cursor;
        const int length = int(cursor - token);

        // With the side not to move in check a king could be captured.
        if (position_mover_king_attacked(position)) {
            playlist_print_board(position);
            fatal_error("Illegal position: the side not to move is in check!\n");
        }

        // The history keeps room for the search above the game's plies.
        if (position->ply + 1 >= POSITION_MAX_GAME_PLY) {
            playlist_print_board(position);
            fatal_error("Too many moves in the position command (at most %d plies)\n", POSITION_MAX_GAME_PLY - 1);
        }
        const Move m = move_from_text(position, token, length);
        if (m == MOVE_NULL) {
            playlist_print_board(position);
            fatal_error("Can not make move (%.*s)!\n", length, token);
        }
        if (!move_make(position, m)) {
            playlist_print_board(position);
            fatal_error("Wrong move:%.*s\n", length, token);
        }
    }
}
