// Zobrist keys drawn from GLib's Mersenne Twister seeded with 0.
#include <glib.h>

#include "bitboard.h"

uint64_t PIECE_KEYS[14][64];
uint64_t SIDE_KEY;

// Next 64-bit key: the first 32-bit draw is the low half.
static uint64_t keys_draw(GRand* generator) {
    uint64_t low = g_rand_int(generator);
    uint64_t high = g_rand_int(generator);
    return low | (high << 32);
}

void position_keys_init(const uint64_t* supplied_piece_keys, uint64_t supplied_side_key) {
    if (supplied_piece_keys) {
        for (int c = 0; c < 14; ++c)
            for (int s = 0; s < 64; ++s) PIECE_KEYS[c][s] = supplied_piece_keys[c * 64 + s];
        SIDE_KEY = supplied_side_key;
        return;
    }
    GRand* generator = g_rand_new_with_seed(0);
    for (int c = 0; c < 14; ++c)
        for (int s = 0; s < 64; ++s) PIECE_KEYS[c][s] = keys_draw(generator);
    SIDE_KEY = keys_draw(generator);
    g_rand_free(generator);
}
