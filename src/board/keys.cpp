// Zobrist keys drawn from the Mersenne Twister MT19937 seeded with 0. The
// standard library's generator gives the same sequence as GLib's default one,
// but unlike GLib's it cannot be switched to another seeding by the
// environment (G_RANDOM_VERSION), so the keys never change.
#include <random>

#include "bitboard.h"

uint64_t PIECE_KEYS[14][64];
uint64_t SIDE_KEY;

// Next 64-bit key: the first 32-bit draw is the low half.
static uint64_t keys_draw(std::mt19937& generator) {
    uint64_t low = generator();
    uint64_t high = generator();
    return low | (high << 32);
}

void position_keys_init(const uint64_t* supplied_piece_keys, uint64_t supplied_side_key) {
    if (supplied_piece_keys) {
        for (int c = 0; c < 14; ++c)
            for (int s = 0; s < 64; ++s) PIECE_KEYS[c][s] = supplied_piece_keys[c * 64 + s];
        SIDE_KEY = supplied_side_key;
        return;
    }
    std::mt19937 generator(0);
    for (int c = 0; c < 14; ++c)
        for (int s = 0; s < 64; ++s) PIECE_KEYS[c][s] = keys_draw(generator);
    SIDE_KEY = keys_draw(generator);
}
