// Playing levels: the anchor table, the choice among lines and the random numbers.
#include "strength.h"

#include <bit>
#include <cmath>

#include "search.h"

// The levels at the anchor ratings; a rating between two anchors takes the
// node budget on the geometric line between them and the rest on the
// straight line. 1350, 1500, 1700 and 1900 are fitted to matches against
// stockfish's own levels, the anchors below to matches against the level
// 200 above (the README's table).
struct StrengthAnchor {
    int elo;
    StrengthLevel level;
};
// Rating, then {nodes, lines, margin, mistake in 1/1024, pause in ms}.
static constexpr StrengthAnchor STRENGTH_ANCHORS[] = {
    {800, {790, 4, 114, 220, 600}},  {950, {1020, 4, 109, 205, 550}}, {1150, {1430, 4, 102, 185, 500}},
    {1350, {2000, 4, 95, 165, 420}}, {1500, {3000, 3, 80, 130, 380}}, {1700, {12000, 3, 50, 60, 300}},
    {1900, {200000, 2, 30, 25, 0}},
};
static constexpr int STRENGTH_ANCHOR_COUNT = int(sizeof STRENGTH_ANCHORS / sizeof STRENGTH_ANCHORS[0]);

// a + (b - a) * t for a share t in [0, 1], rounded.
static int64_t strength_between(int64_t a, int64_t b, double t) { return a + int64_t(std::lround(double(b - a) * t)); }

StrengthLevel strength_level(int elo) {
    if (elo <= STRENGTH_ANCHORS[0].elo) return STRENGTH_ANCHORS[0].level;
    int k = 1;
    while (k < STRENGTH_ANCHOR_COUNT - 1 && elo > STRENGTH_ANCHORS[k].elo) ++k;
    const StrengthAnchor& low = STRENGTH_ANCHORS[k - 1];
    const StrengthAnchor& high = STRENGTH_ANCHORS[k];
    if (elo >= high.elo) return high.level;
    double t = double(elo - low.elo) / double(high.elo - low.elo);
    StrengthLevel level;
    level.nodes = uint64_t(
        std::llround(double(low.level.nodes) * std::pow(double(high.level.nodes) / double(low.level.nodes), t)));
    level.lines = uint32_t(strength_between(low.level.lines, high.level.lines, t));
    level.margin = int32_t(strength_between(low.level.margin, high.level.margin, t));
    level.mistake = uint32_t(strength_between(low.level.mistake, high.level.mistake, t));
    level.pause = uint32_t(strength_between(low.level.pause, high.level.pause, t));
    return level;
}

bool strength_applies(const Position* position) { return std::popcount(position->pieces[position->xside]) > 1; }

uint64_t strength_seed(int elo) { return 0x5641'4E54'524F'4300ull ^ uint64_t(uint32_t(elo)); }

uint64_t strength_next(uint64_t* state) {
    uint64_t z = (*state += 0x9E37'79B9'7F4A'7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBull;
    return z ^ (z >> 31);
}

uint32_t strength_choose(const RootMoveList* root, const StrengthLevel* level, uint64_t* state) {
    uint64_t draw = strength_next(state);
    // 1. Most moves are the best line.
    if ((draw & 1023) >= level->mistake) return 0;
    // 2. Otherwise one of the other searched lines close enough to it, each
    //    alike; with none, the best after all.
    int32_t best = root->moves[0].score;
    uint32_t close = 0;
    for (uint32_t k = 1; k < root->pv_count && root->moves[k].depth > 0; ++k)
        if (best - root->moves[k].score <= level->margin) ++close;
    if (close == 0) return 0;
    return 1 + uint32_t((draw >> 10) % close);
}

uint32_t strength_pause(const StrengthLevel* level, uint64_t* state) {
    return uint32_t(strength_next(state) % (uint64_t(level->pause) + 1));
}
