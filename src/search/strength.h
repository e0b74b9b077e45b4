// Playing levels (UCI_LimitStrength, UCI_Elo): what a search may spend at a
// level, how it picks its move among the lines it searched, and the random
// numbers behind that choice.
#pragma once

#include <cstdint>

#include "position.h"

struct RootMoveList;

inline constexpr int STRENGTH_ELO_MIN = 800;
inline constexpr int STRENGTH_ELO_MAX = 1900;

// One level, read from the anchor table for a rating.
struct StrengthLevel {
    uint64_t nodes;    // node budget of one move, every thread counted
    uint32_t lines;    // lines searched, to choose the move from
    int32_t margin;    // a line is chosen instead of the best only this close to it (centipawns)
    uint32_t mistake;  // chance, in 1/1024, that a move is not the best line
    uint32_t pause;    // longest pause (ms) before a timed move that came early
};

// The level for a rating, interpolated between the anchors (the node budget
// geometrically); ratings outside [STRENGTH_ELO_MIN, STRENGTH_ELO_MAX] are clamped.
StrengthLevel strength_level(int elo);

// Whether a level may weaken the play in this position: not when the side
// not to move has a bare king, so that won basic endings are converted.
bool strength_applies(const Position* position);

// The first state of the random numbers of a rating (setoption name UCI_Elo
// and ucinewgame start from it).
uint64_t strength_seed(int elo);

// The next random number of the sequence in state (splitmix64).
uint64_t strength_next(uint64_t* state);

// The index of the line to play among the first pv_count searched lines of
// root: the best, or with the level's mistake chance another line within its
// margin, each alike. Draws one number from state.
uint32_t strength_choose(const RootMoveList* root, const StrengthLevel* level, uint64_t* state);

// A pause in [0, level->pause] ms, drawn from state.
uint32_t strength_pause(const StrengthLevel* level, uint64_t* state);
