// Move codes, their text form, the move list, the generators, make/unmake and
// the move-list player of the position command.
#pragma once

#include <cstdint>

#include "position.h"

// Move code, 16 bits:
//
//   15       10 9      6 5        0
//   +----------+--------+----------+
//   |    to    | promo  |   from   |
//   +----------+--------+----------+
//
// promo is the full piece code of the promoted piece (4..11), MOVE_CASTLING
// (12) for a castling, else 0. A castling is written as the king taking its
// own rook: from is the king's square and to the rook's, which names the
// castling whatever files the two start on (the king may stay put, or land
// where the rook stood). MOVE_NULL (a1a1) means no move.
inline constexpr Move MOVE_NULL = 0;
inline constexpr int MOVE_CASTLING = 12;

inline constexpr Move move_new(Square from, Square to, int promotion = 0) {
    return Move(from | (promotion << 6) | (to << 10));
}
inline constexpr Square move_from(Move m) { return m & 63; }
inline constexpr Square move_to(Move m) { return m >> 10; }
inline constexpr int move_promotion(Move m) { return (m >> 6) & 15; }
inline constexpr bool move_is_castling(Move m) { return move_promotion(m) == MOVE_CASTLING; }

// The castling index (castle_index) of a castling code: the queen side when
// the rook stands on the a-file side of the king.
inline constexpr int move_castling_index(Move m) { return castle_index(move_from(m) >= 56, move_to(m) < move_from(m)); }

// The destination a move is filed under in the history table: the king's
// square after a castling, else the move's own.
inline constexpr Square move_history_to(Move m) {
    return move_is_castling(m) ? castle_king_to(move_castling_index(m)) : move_to(m);
}

// Room for every pseudo-legal move of any position the FEN reader accepts,
// captures and quiet moves together. The reader allows a side at most 8
// pawns and no more promoted pieces than missing pawns, and moves keep that
// true. Bounds per piece, on an empty board: queen 27, rook 14, bishop 13,
// knight 8, king 8 + 2 castlings, pawn 12 (three promotion targets times four
// pieces). A pawn (12) is worth less than the queen it can become (27), so the
// most is 9 queens, 2 rooks, 2 bishops, 2 knights and the king:
// 9*27 + 2*14 + 2*13 + 2*8 + 10 = 323 moves.
inline constexpr int MOVELIST_MAX_MOVES = 9 * 27 + 2 * 14 + 2 * 13 + 2 * 8 + 10;
inline constexpr int MOVELIST_CAPACITY = MOVELIST_MAX_MOVES + 1;

struct MoveList {
    int32_t count;
    int32_t sorted_to;
    int32_t next;
    Move moves[MOVELIST_CAPACITY];
    int32_t scores[MOVELIST_CAPACITY];
};

// Writes the two-character name of a square and a NUL (3 bytes).
void square_to_text(unsigned square, char* out);

// Chooses how castling is written and read: false (the default), as the
// king's two-square move (e1g1) when the king moves two files, else as the
// king taking its rook; true (Chess960), always as the king taking its rook
// (e1h1). The front end sets it from its option; any thread may read it.
void move_text_set_chess960(bool chess960);
bool move_text_chess960();

// Writes the 4- or 5-character long algebraic text of a move and a NUL (6 bytes).
void move_to_text(Move m, char* out);

// Prints the move text (no separator, no flush).
void move_print(Move m);

// Captures and promotions of the side to move, with their ordering scores.
void movegen_captures(const Position* position, MoveList* list);

// The other pseudo-legal moves, each scored by history[from][to] (0 when
// history is nullptr).
void movegen_quiet(const Position* position, MoveList* list, const uint32_t (*history)[64]);

// Captures followed by the quiet moves in one list (scores of the quiet part unused).
void movegen_all(const Position* position, MoveList* list);

// Whether m is one of the pseudo-legal moves the generators would list here.
bool move_is_pseudo_legal(const Position* position, Move m);

// What a quiet move of the side to move needs to give check: for each piece
// type the squares from which it attacks the other king, and the side's own
// pieces that alone stand between that king and one of the side's sliders.
struct MoveChecks {
    Bitboard direct[8];
    Bitboard discoverers;
};

// Fills the check squares and discoverers of the side to move (the other
// king must not be in check, as in any position reached by legal moves).
void move_checks_prepare(const Position* position, MoveChecks* checks);

// Whether the quiet move m can give check: false only when it certainly
// gives none, neither direct nor discovered; castling always counts as able.
inline bool move_may_check(const Position* position, const MoveChecks* checks, Move m) {
    const Square from = move_from(m), to = move_to(m);
    const int type = position->board[from] >> 1;
    return ((checks->direct[type] & square_bit(to)) | (checks->discoverers & square_bit(from))) != 0 ||
           move_is_castling(m);
}

// Makes m; returns 1 when legal, 0 (position unchanged) when refused.
int move_make(Position* position, Move m);

// The key the position would have after m: exact for a plain move, a guess
// for a castling, promotion or en-passant capture (for prefetching).
uint64_t move_key_after(const Position* position, Move m);

// Takes back the last made move and returns it.
Move move_unmake(Position* position);

// The side to move passes.
void move_make_null(Position* position);

// Takes the null move back.
void move_unmake_null(Position* position);

// The four castlings as indices for move_castle_path_safe (castle_index).
enum Castling : int {
    CASTLING_WHITE_KING = 0,
    CASTLING_WHITE_QUEEN = 1,
    CASTLING_BLACK_KING = 2,
    CASTLING_BLACK_QUEEN = 3
};

// Whether none of the squares the king stands on, crosses and reaches in the
// castling is attacked.
int move_castle_path_safe(const Position* position, int castling);

// The castling move of that index on this position (whether the right is
// there or not).
inline Move move_castling(const Position* position, int index) {
    return move_new(bitboard_first(position->pieces[WHITE_KING + (index >> 1)]), position->castling_rook[index],
                    MOVE_CASTLING);
}

// Leaf count of the legal move tree below the position, `depth` plies deep
// (depth 0 counts 1).
uint64_t move_perft(Position* position, int depth);

// The generated move whose text (either case) is the token of `length`
// characters, or MOVE_NULL; in Chess960 notation also a castling written as
// the king's move to its destination, where no other move has that text.
Move move_from_text(const Position* position, const char* token, int length);

// Plays the moves of a position command; a move that cannot be played stops
// the process with its message, the board printed first.
void move_play_list(Position* position, const char* text);
