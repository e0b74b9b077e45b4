// Bitboard primitives, the constant mapping tables of the rotated boards and
// the start-up tables every other module reads.
#pragma once

#include <bit>
#include <cstdint>

using Bitboard = uint64_t;
using Square = int;

enum Color : int { WHITE = 0, BLACK = 1 };

enum PieceType : int { PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// Piece code = type * 2 + colour; 0 is an empty square.
// clang-format off
enum Piece : int {
    NO_PIECE = 0,
    WHITE_PAWN = 2, BLACK_PAWN = 3,
    WHITE_KNIGHT = 4, BLACK_KNIGHT = 5,
    WHITE_BISHOP = 6, BLACK_BISHOP = 7,
    WHITE_ROOK = 8, BLACK_ROOK = 9,
    WHITE_QUEEN = 10, BLACK_QUEEN = 11,
    WHITE_KING = 12, BLACK_KING = 13,
};
// clang-format on

// clang-format off
enum SquareName : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

inline constexpr int square_file(Square s) { return s & 7; }
inline constexpr int square_rank(Square s) { return s >> 3; }
inline constexpr Bitboard square_bit(Square s) { return Bitboard(1) << s; }

inline constexpr Bitboard FILE_A_MASK = 0x0101010101010101ULL;
inline constexpr Bitboard FILE_H_MASK = 0x8080808080808080ULL;

inline constexpr Bitboard FILE_MASK[8] = {
    FILE_A_MASK << 0, FILE_A_MASK << 1, FILE_A_MASK << 2, FILE_A_MASK << 3,
    FILE_A_MASK << 4, FILE_A_MASK << 5, FILE_A_MASK << 6, FILE_A_MASK << 7,
};
inline constexpr Bitboard RANK_MASK[8] = {
    0xFFULL << 0,  0xFFULL << 8,  0xFFULL << 16, 0xFFULL << 24,
    0xFFULL << 32, 0xFFULL << 40, 0xFFULL << 48, 0xFFULL << 56,
};

// Rotation tables: the bit of square (f, r) in each rotated occupancy.
//   file board:         f * 8 + (7 - r)             (one byte per file, rank 8 lowest)
//   diagonal board:     ((r - f) mod 8) * 8 + f     (one byte per a1-h8 diagonal pair)
//   anti-diagonal board: ((r + f + 1) mod 8) * 8 + f (one byte per h1-a8 diagonal pair)
struct RotationTable {
    int value[64];
};

constexpr RotationTable rotation_table_build(int kind) {
    RotationTable t{};
    for (int s = 0; s < 64; ++s) {
        int f = s & 7, r = s >> 3;
        if (kind == 0) t.value[s] = f * 8 + (7 - r);
        else if (kind == 1) t.value[s] = (((r - f) % 8 + 8) % 8) * 8 + f;
        else if (kind == 2) t.value[s] = ((r + f + 1) % 8) * 8 + f;
        else if (kind == 3) t.value[s] = (((r - f) % 8 + 8) % 8) * 8 + (f - r > 0 ? f - r : 0) + 1;
        else t.value[s] = ((r + f + 1) % 8) * 8 + (r + f - 7 > 0 ? r + f - 7 : 0) + 1;
    }
    return t;
}

inline constexpr RotationTable ROTATE_FILE = rotation_table_build(0);
inline constexpr RotationTable ROTATE_DIAGONAL = rotation_table_build(1);
inline constexpr RotationTable ROTATE_ANTIDIAGONAL = rotation_table_build(2);
// Shift that brings a square's six-bit line window to bit 0; h8's anti-diagonal
// window lies past the board (64), and its lookups read an all-empty row.
inline constexpr RotationTable SHIFT_DIAGONAL = rotation_table_build(3);
inline constexpr RotationTable SHIFT_ANTIDIAGONAL = rotation_table_build(4);

// Start-up tables (filled once by board_tables_init, read-only afterwards).
extern uint8_t POPCOUNT16[65536];
extern uint64_t PIECE_KEYS[14][64];
extern uint64_t SIDE_KEY;
extern Bitboard PAWN_ATTACKS[2][64];
extern Bitboard KNIGHT_ATTACKS[64];
extern Bitboard KING_ATTACKS[64];
extern Bitboard RANK_ATTACKS[64][64];
extern Bitboard FILE_ATTACKS[64][64];
extern Bitboard DIAGONAL_ATTACKS[64][64];
extern Bitboard ANTIDIAGONAL_ATTACKS[64][64];
extern Bitboard BISHOP_RAYS[64];
extern Bitboard ROOK_RAYS[64];
extern Bitboard QUEEN_RAYS[64];
extern Bitboard KING_ZONE[64];

// Builds every start-up table; with supplied keys (896 piece keys, piece code
// major) those are copied, otherwise they are drawn from MT19937 seeded with 0.
void board_tables_init(const uint64_t* supplied_piece_keys = nullptr, uint64_t supplied_side_key = 0);

// Fills PIECE_KEYS and SIDE_KEY (copied or drawn).
void position_keys_init(const uint64_t* supplied_piece_keys, uint64_t supplied_side_key);

// Index of the lowest set bit; b must not be empty.
inline int bitboard_first(Bitboard b) { return std::countr_zero(b); }

// Index of the highest set bit; b must not be empty.
inline int bitboard_last(Bitboard b) { return 63 - std::countl_zero(b); }

// Index of the lowest set bit, which is cleared in b.
inline int bitboard_pop_first(Bitboard& b) {
    int s = std::countr_zero(b);
    b &= b - 1;
    return s;
}

// Number of set bits (the processor's population count; equal to the sum of
// POPCOUNT16 over the four 16-bit quarters).
inline int bitboard_count(Bitboard b) { return std::popcount(b); }

// Whether b has a bit on ranks r..7 / how many.
inline bool bitboard_any_from_rank(Bitboard b, int r) { return (b >> (8 * r)) != 0; }
inline int bitboard_count_from_rank(Bitboard b, int r) { return bitboard_count(b >> (8 * r)); }

// Whether b has a bit on ranks 0..r / how many.
inline bool bitboard_any_to_rank(Bitboard b, int r) { return (b << (8 * (7 - r))) != 0; }
inline int bitboard_count_to_rank(Bitboard b, int r) { return bitboard_count(b << (8 * (7 - r))); }

// Whether b has a bit on ranks r+1..7 / how many (none above rank 7).
inline bool bitboard_any_above_rank(Bitboard b, int r) { return r < 7 && (b >> (8 * (r + 1))) != 0; }
inline int bitboard_count_above_rank(Bitboard b, int r) { return r < 7 ? bitboard_count(b >> (8 * (r + 1))) : 0; }

// Whether b has a bit on ranks 0..r-1 / how many (none below rank 0).
inline bool bitboard_any_below_rank(Bitboard b, int r) { return r > 0 && (b << (8 * (8 - r))) != 0; }
inline int bitboard_count_below_rank(Bitboard b, int r) { return r > 0 ? bitboard_count(b << (8 * (8 - r))) : 0; }

// Whether b has a bit on rank r / how many.
inline bool bitboard_any_on_rank(Bitboard b, int r) { return (b & RANK_MASK[r]) != 0; }
inline int bitboard_count_on_rank(Bitboard b, int r) { return bitboard_count(b & RANK_MASK[r]); }

// b restricted to file f; empty when f lies outside 0..7.
inline Bitboard bitboard_on_file(Bitboard b, int f) { return unsigned(f) < 8 ? b & FILE_MASK[f] : 0; }

// b restricted to rank r; empty when r lies outside 0..7.
inline Bitboard bitboard_on_rank(Bitboard b, int r) { return unsigned(r) < 8 ? b & RANK_MASK[r] : 0; }

// Rank attacks of square s under the plain occupancy.
inline Bitboard attacks_rank(Square s, Bitboard occupied) {
    return RANK_ATTACKS[s][(occupied >> (8 * square_rank(s) + 1)) & 63];
}

// File attacks of square s under the file-rotated occupancy.
inline Bitboard attacks_file(Square s, Bitboard file_board) {
    return FILE_ATTACKS[s][(file_board >> (8 * square_file(s) + 1)) & 63];
}

// Diagonal (a1-h8 direction) attacks under the diagonal-rotated occupancy.
inline Bitboard attacks_diagonal(Square s, Bitboard diagonal_board) {
    return DIAGONAL_ATTACKS[s][(diagonal_board >> SHIFT_DIAGONAL.value[s]) & 63];
}

// Anti-diagonal (h1-a8 direction) attacks; h8's row is empty at every index,
// so its out-of-board shift of 64 is folded to 0.
inline Bitboard attacks_antidiagonal(Square s, Bitboard antidiagonal_board) {
    return ANTIDIAGONAL_ATTACKS[s][(antidiagonal_board >> (SHIFT_ANTIDIAGONAL.value[s] & 63)) & 63];
}

// Prints b as an 8x8 grid of 0 and 1, rank 8 first.
void bitboard_print_grid(Bitboard b);

// Prints b as 64 binary digits, bit 63 first.
void bitboard_print_bits(Bitboard b);
