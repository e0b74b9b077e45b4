// The position record: bitboards, rotated occupancies, mailbox, running
// totals, hash key and the per-ply undo history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bitboard.h"

using Move = uint16_t;

inline constexpr int32_t PIECE_VALUE[14] = {0, 0, 100, 100, 300, 300, 330, 330, 500, 500, 900, 900, 2000, 2000};
inline constexpr char PIECE_LETTERS[14] = {'X', 'x', 'P', 'p', 'N', 'n', 'B', 'b', 'R', 'r', 'Q', 'q', 'K', 'k'};

inline constexpr int CASTLE_WHITE_KING = 1;
inline constexpr int CASTLE_WHITE_QUEEN = 2;
inline constexpr int CASTLE_BLACK_KING = 4;
inline constexpr int CASTLE_BLACK_QUEEN = 8;

// A castling right's index: its bit is 1 << index, so the index is twice the
// colour plus 1 for the queen side (the side of the a-file).
inline constexpr int castle_index(int colour, bool queen_side) { return 2 * colour + (queen_side ? 1 : 0); }

// The king's and the rook's destinations of a castling, whatever files they
// start on: g1 and f1 on the king side, c1 and d1 on the queen side (rank 8
// for Black).
inline constexpr Square castle_king_to(int index) { return (index >> 1) * 56 + ((index & 1) ? C1 : G1); }
inline constexpr Square castle_rook_to(int index) { return (index >> 1) * 56 + ((index & 1) ? D1 : F1); }

// Capacity of the per-ply histories: room for a game of fewer than
// POSITION_MAX_GAME_PLY plies plus the deepest search line on top of it.
inline constexpr int POSITION_MAX_PLY = 4096;
inline constexpr int POSITION_MAX_GAME_PLY = 3072;

struct PstPair {
    int32_t opening;
    int32_t endgame;
};

// Piece-square table by piece code and square: the position keeps running
// sums of it; the evaluation's terms fill it (eval_pst_init, called once by
// board_tables_init).
extern PstPair PST[14][64];
void eval_pst_init();

// The hot paths index `pieces` by piece code (pieces[WHITE_KNIGHT + c]) rather
// than through the type pointers, which saves a dependent load per access.
struct Position {
    Bitboard* pawns;      // -> pieces[WHITE_PAWN], pairs indexed by colour
    Bitboard* knights;    // -> pieces[WHITE_KNIGHT]
    Bitboard* bishops;    // -> pieces[WHITE_BISHOP]
    Bitboard* rooks;      // -> pieces[WHITE_ROOK]
    Bitboard* queens;     // -> pieces[WHITE_QUEEN]
    Bitboard* kings;      // -> pieces[WHITE_KING]
    Bitboard pieces[14];  // by piece code; entries 0 and 1 are the colour sets
    Bitboard empty;
    Bitboard occupied_by_file;
    Bitboard occupied_by_antidiagonal;
    Bitboard occupied_by_diagonal;
    uint64_t key;
    uint64_t key_history[POSITION_MAX_PLY];
    Move move_history[POSITION_MAX_PLY];
    int32_t ply;
    int32_t side;
    int32_t xside;
    int32_t ep_square;
    int32_t castling;
    int32_t in_check;
    int32_t board[64];
    int32_t piece_count[2];
    int32_t material[2];
    int32_t pst_opening;
    int32_t pst_endgame;
    // Castling, set with the position and the same for every position that
    // follows from it: by right (castle_index), the rook's square, the
    // squares that must be empty (the paths of king and rook to their
    // destinations, the two pieces themselves aside) and the squares from
    // the king's to its destination, which must not be attacked; and by
    // square, the rights kept when a move leaves or reaches it (a right's
    // king and rook squares clear it, every other square keeps all).
    int32_t castling_rook[4];
    Bitboard castling_empty[4];
    Bitboard castling_safe[4];
    uint8_t castling_keep[64];
    int32_t fifty[POSITION_MAX_PLY + 1];
    int32_t captured_history[POSITION_MAX_PLY];
    int32_t check_history[POSITION_MAX_PLY];
    int32_t castling_history[POSITION_MAX_PLY];
    int32_t ep_history[POSITION_MAX_PLY];
};

// Allocates a record, points its type pointers into it and sets the start position.
Position* position_new();

// Returns the record to the heap.
void position_free(Position* position);

// Copies src into dst and re-points dst's type pointers at dst's own pieces.
void position_copy(Position* dst, const Position* src);

// The empty board: no pieces, white to move, every counter and history zero.
void position_clear(Position* position);

// The standard initial position.
void position_set_start(Position* position);

// Puts piece c on the empty square s.
void position_add_piece(Position* position, int c, Square s);

// Takes the piece off the occupied square s and returns its code.
int position_remove_piece(Position* position, Square s);

// Moves piece c from `from` to the empty square `to`.
void position_move_piece(Position* position, int c, Square from, Square to);

// Drops the castling right whose rook stands on s.
void position_update_castling(Position* position, Square s);

// Grants the castling right of that index for the king on `king` and the
// rook on `rook` (same colour, on its first rank), with its squares.
void position_set_castling(Position* position, int index, Square king, Square rook);

// Piece code of a FEN letter, 0 for any other character.
int piece_from_letter(char letter);

// Square of a two-character name such as "e3" (the caller checks the characters).
Square square_from_text(const char* text);

// Sets the position from FEN text (placement, side, castling, en passant; the
// rest is ignored). Returns nullptr on success, or a one-line message naming
// what is wrong with the text; the position is then unusable and must be set again.
const char* position_set_fen(Position* position, const char* text);

// Room for the longest FEN position_to_fen writes, with its NUL.
inline constexpr size_t POSITION_FEN_SIZE = 96;

// Writes the position as FEN text (POSITION_FEN_SIZE bytes at most): the
// placement, side, castling rights, en-passant square, the halfmove clock
// of the fifty-move rule and the given fullmove number.
void position_to_fen(const Position* position, int fullmove, char* out);

// Whether the king of `side` is attacked by `xside`.
int position_in_check(const Position* position);

// Whether the king of `xside` (who has just moved) is attacked by `side`.
int position_mover_king_attacked(const Position* position);

// The board dump of the debug command as text.
std::string position_dump(const Position* position);

// Prints the board dump (no flush).
void position_print(const Position* position);

// Stops the process with a fatal message when an invariant is broken.
void position_validate(const Position* position);

// Rook and queen lines (rank and file) from s under the position's occupancy.
inline Bitboard attacks_rook(const Position* position, Square s) {
    return attacks_rank(s, ~position->empty) | attacks_file(s, position->occupied_by_file);
}

// Bishop and queen lines (both diagonals) from s under the position's occupancy.
inline Bitboard attacks_bishop(const Position* position, Square s) {
    return attacks_diagonal(s, position->occupied_by_diagonal) |
           attacks_antidiagonal(s, position->occupied_by_antidiagonal);
}

// All four lines from s.
inline Bitboard attacks_queen(const Position* position, Square s) {
    return attacks_rook(position, s) | attacks_bishop(position, s);
}

// Whether square s is attacked by any piece of colour `by` (kings included).
inline bool position_square_attacked(const Position* position, Square s, int by) {
    return (attacks_rook(position, s) & (position->pieces[WHITE_ROOK + by] | position->pieces[WHITE_QUEEN + by])) ||
           (attacks_bishop(position, s) & (position->pieces[WHITE_BISHOP + by] | position->pieces[WHITE_QUEEN + by])) ||
           (KNIGHT_ATTACKS[s] & position->pieces[WHITE_KNIGHT + by]) ||
           (PAWN_ATTACKS[by ^ 1][s] & position->pieces[WHITE_PAWN + by]) ||
           (KING_ATTACKS[s] & position->pieces[WHITE_KING + by]);
}

// Earlier occurrences of the current position with the same side to move
// inside the fifty-move window (after a match the next candidate is 4 plies
// further back).
inline int position_repetition_count(const Position* position) {
    int c = position->fifty[position->ply];
    if (c > position->ply) c = position->ply;  // the history starts where the position was set
    int count = 0;
    for (int i = 4; i <= c;) {
        if (position->key_history[position->ply - i] == position->key) {
            ++count;
            i += 4;
        } else {
            i += 2;
        }
    }
    return count;
}
