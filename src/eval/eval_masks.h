// Constant masks shared by the evaluation terms: adjacent files and rank
// windows seen from either colour's side of the board.
#pragma once

#include "bitboard.h"

// Relative rank of square s for colour c: the rank for White, 7 - rank for Black.
inline constexpr int relative_rank(int c, Square s) { return square_rank(s) ^ (7 * c); }

// The files on either side of a file (one file for a and h).
inline constexpr Bitboard ADJACENT_FILES[8] = {
    FILE_MASK[1],
    FILE_MASK[0] | FILE_MASK[2],
    FILE_MASK[1] | FILE_MASK[3],
    FILE_MASK[2] | FILE_MASK[4],
    FILE_MASK[3] | FILE_MASK[5],
    FILE_MASK[4] | FILE_MASK[6],
    FILE_MASK[5] | FILE_MASK[7],
    FILE_MASK[6],
};

struct RankWindows {
    Bitboard at[2][11];     // [c][k + 1]: relative rank k, empty off the board (k = -1, 8, 9)
    Bitboard ahead[2][8];   // [c][k]: every relative rank above k
    Bitboard behind[2][8];  // [c][k]: every relative rank below k
};

// Builds the relative-rank windows of both colours.
constexpr RankWindows rank_windows_build() {
    RankWindows w{};
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 8; ++k) w.at[c][k + 1] = RANK_MASK[c == 0 ? k : 7 - k];
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < 8; ++j) {
                if (j > k) w.ahead[c][k] |= w.at[c][j + 1];
                if (j < k) w.behind[c][k] |= w.at[c][j + 1];
            }
    }
    return w;
}

inline constexpr RankWindows RANK_WINDOWS = rank_windows_build();

// Squares on relative rank k (k from -1 to 9; empty off the board) for colour c.
inline constexpr Bitboard relative_rank_mask(int c, int k) { return RANK_WINDOWS.at[c][k + 1]; }

// Squares on the relative ranks above k for colour c.
inline constexpr Bitboard ranks_ahead(int c, int k) { return RANK_WINDOWS.ahead[c][k]; }

// Squares on the relative ranks below k for colour c.
inline constexpr Bitboard ranks_behind(int c, int k) { return RANK_WINDOWS.behind[c][k]; }
