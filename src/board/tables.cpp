// The start-up tables: population counts, keys, leaper attacks, the rotated
// sliding-attack tables, empty-board rays, king zones and the piece-square table.
#include <cstring>

#include "bitboard.h"
#include "position.h"

uint8_t POPCOUNT16[65536];
Bitboard PAWN_ATTACKS[2][64];
Bitboard KNIGHT_ATTACKS[64];
Bitboard KING_ATTACKS[64];
Bitboard RANK_ATTACKS[64][64];
Bitboard FILE_ATTACKS[64][64];
Bitboard DIAGONAL_ATTACKS[64][64];
Bitboard ANTIDIAGONAL_ATTACKS[64][64];
Bitboard BISHOP_RAYS[64];
Bitboard ROOK_RAYS[64];
Bitboard QUEEN_RAYS[64];
Bitboard KING_ZONE[64];

static constexpr Bitboard NOT_FILE_A = ~FILE_MASK[0];
static constexpr Bitboard NOT_FILE_H = ~FILE_MASK[7];
static constexpr Bitboard NOT_FILE_AB = ~(FILE_MASK[0] | FILE_MASK[1]);
static constexpr Bitboard NOT_FILE_GH = ~(FILE_MASK[6] | FILE_MASK[7]);

// Walks from s in steps of (df, dr), adding squares until one whose rotated
// bit is set in `rotated` (included) or the board edge.
static Bitboard tables_walk(Square s, int df, int dr, Bitboard rotated, const RotationTable& rotation) {
    Bitboard result = 0;
    int f = square_file(s) + df, r = square_rank(s) + dr;
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
        Square t = r * 8 + f;
        result |= square_bit(t);
        if (rotated & square_bit(rotation.value[t])) break;
        f += df;
        r += dr;
    }
    return result;
}

// Fills the four sliding tables for every square and six-bit index.
static void tables_init_sliders() {
    for (Square s = 0; s < 64; ++s) {
        int f = square_file(s), r = square_rank(s);
        for (Bitboard i = 0; i < 64; ++i) {
            int shift = SHIFT_DIAGONAL.value[s];
            Bitboard diagonal = i << shift;
            DIAGONAL_ATTACKS[s][i] =
                tables_walk(s, 1, 1, diagonal, ROTATE_DIAGONAL) | tables_walk(s, -1, -1, diagonal, ROTATE_DIAGONAL);
            shift = SHIFT_ANTIDIAGONAL.value[s];
            Bitboard antidiagonal = shift < 64 ? i << shift : 0;
            ANTIDIAGONAL_ATTACKS[s][i] = tables_walk(s, -1, 1, antidiagonal, ROTATE_ANTIDIAGONAL) |
                                         tables_walk(s, 1, -1, antidiagonal, ROTATE_ANTIDIAGONAL);
            // Rank: line position p (the file) is index bit p - 1.
            Bitboard rank_attacks = 0;
            for (int x = f + 1; x < 8; ++x) {
                rank_attacks |= square_bit(r * 8 + x);
                if (x < 7 && (i >> (x - 1) & 1)) break;
            }
            for (int x = f - 1; x >= 0; --x) {
                rank_attacks |= square_bit(r * 8 + x);
                if (x > 0 && (i >> (x - 1) & 1)) break;
            }
            RANK_ATTACKS[s][i] = rank_attacks;
            // File: line position p is rank 7 - p, index bit p - 1.
            Bitboard file_attacks = 0;
            for (int y = r + 1; y < 8; ++y) {
                file_attacks |= square_bit(y * 8 + f);
                int p = 7 - y;
                if (p > 0 && (i >> (p - 1) & 1)) break;
            }
            for (int y = r - 1; y >= 0; --y) {
                file_attacks |= square_bit(y * 8 + f);
                int p = 7 - y;
                if (p < 7 && (i >> (p - 1) & 1)) break;
            }
            FILE_ATTACKS[s][i] = file_attacks;
        }
    }
}

void board_tables_init(const uint64_t* supplied_piece_keys, uint64_t supplied_side_key) {
    // 1. Population counts of every 16-bit value.
    for (int v = 0; v < 65536; ++v) {
        int count = 0;
        for (int x = v; x; x >>= 1) count += x & 1;
        POPCOUNT16[v] = uint8_t(count);
    }
    // 2. Hash keys.
    position_keys_init(supplied_piece_keys, supplied_side_key);
    // 3-4. Pawn and knight attacks.
    for (Square s = 0; s < 64; ++s) {
        Bitboard b = square_bit(s);
        PAWN_ATTACKS[WHITE][s] = ((b << 9) & NOT_FILE_A) | ((b << 7) & NOT_FILE_H);
        PAWN_ATTACKS[BLACK][s] = ((b >> 7) & NOT_FILE_A) | ((b >> 9) & NOT_FILE_H);
        KNIGHT_ATTACKS[s] = ((b << 17) & NOT_FILE_A) | ((b << 10) & NOT_FILE_AB) | ((b >> 6) & NOT_FILE_AB) |
                            ((b >> 15) & NOT_FILE_A) | ((b << 15) & NOT_FILE_H) | ((b << 6) & NOT_FILE_GH) |
                            ((b >> 10) & NOT_FILE_GH) | ((b >> 17) & NOT_FILE_H);
    }
    // 5-6. Sliding attacks.
    tables_init_sliders();
    // 7. King attacks and empty-board rays.
    for (Square s = 0; s < 64; ++s) {
        Bitboard b = square_bit(s);
        KING_ATTACKS[s] =
            (b << 8) | (b >> 8) | ((b << 1 | b << 9 | b >> 7) & NOT_FILE_A) | ((b >> 1 | b >> 9 | b << 7) & NOT_FILE_H);
        BISHOP_RAYS[s] = DIAGONAL_ATTACKS[s][0] | ANTIDIAGONAL_ATTACKS[s][0];
        ROOK_RAYS[s] = RANK_ATTACKS[s][0] | FILE_ATTACKS[s][0];
        QUEEN_RAYS[s] = BISHOP_RAYS[s] | ROOK_RAYS[s];
    }
    // 8. King zones: the neighbours and their diagonal shifts.
    for (Square s = 0; s < 64; ++s) {
        Bitboard k = KING_ATTACKS[s];
        KING_ZONE[s] = k | ((k << 7 | k >> 9) & NOT_FILE_H) | ((k << 9 | k >> 7) & NOT_FILE_A);
    }
    // 9. Piece-square table.
    eval_pst_init();
}
