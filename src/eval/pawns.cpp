// Pawn structure: doubled, isolated and backward pawns, candidate passers, and
// the detection of passed pawns (scored later by the passed-pawn term).
#include "eval.h"
#include "eval_masks.h"

// A second pawn on a file costs 10 in the opening and 20 in the endgame.
static constexpr int32_t DOUBLED_OPENING = -10;
static constexpr int32_t DOUBLED_ENDGAME = -20;
// An isolated pawn costs 20 on an open file and 10 behind another pawn (20 in the endgame either way).
static constexpr int32_t ISOLATED_OPENING[2] = {-10, -20};  // by open
static constexpr int32_t ISOLATED_ENDGAME = -20;
// A backward pawn costs 16 on an open file and 8 otherwise in the opening, 10 in the endgame.
static constexpr int32_t BACKWARD_OPENING[2] = {-8, -16};  // by open
static constexpr int32_t BACKWARD_ENDGAME = -10;

// Whether the pawn of colour c on square s (relative rank r) is backward:
// every neighbour stands ahead of it and it cannot catch up with them safely.
static bool pawns_backward(int c, Square s, int r, Bitboard neighbours, Bitboard enemy_beside, Bitboard all_pawns) {
    if (neighbours & ~ranks_ahead(c, r)) return false;
    Bitboard file_pawns = all_pawns & FILE_MASK[square_file(s)];
    Bitboard next = relative_rank_mask(c, r + 1), second = relative_rank_mask(c, r + 2);
    // A neighbour one rank ahead: the pawn catches up by stepping beside it.
    if (neighbours & next) return (file_pawns & next) || (enemy_beside & (next | second));
    // From its start rank it may catch up with a neighbour two ranks ahead by a double step.
    if (r == 1 && (neighbours & second))
        return (file_pawns & (next | second)) || (enemy_beside & (next | second | relative_rank_mask(c, r + 3)));
    return true;
}

// Scores the pawns of colour c (positive is good for c) and returns its passed pawns.
static Bitboard pawns_score_colour(const Position* position, int c, int32_t& opening, int32_t& endgame) {
    Bitboard own = position->pieces[WHITE_PAWN + c], enemy = position->pieces[WHITE_PAWN + (c ^ 1)], all = own | enemy;
    Bitboard passed = 0;
    int32_t sum_opening = 0, sum_endgame = 0;
    for (Bitboard b = own; b;) {
        Square s = bitboard_pop_first(b);
        int f = square_file(s), r = relative_rank(c, s);
        Bitboard file = FILE_MASK[f], ahead = ranks_ahead(c, r);
        Bitboard neighbours = own & ADJACENT_FILES[f];
        Bitboard enemy_beside = enemy & ADJACENT_FILES[f];
        bool open = !(all & file & ahead);

        if (own & file & ranks_behind(c, r)) {
            sum_opening += DOUBLED_OPENING;
            sum_endgame += DOUBLED_ENDGAME;
        }
        if (!neighbours) {
            sum_opening += ISOLATED_OPENING[open];
            sum_endgame += ISOLATED_ENDGAME;
        } else if (pawns_backward(c, s, r, neighbours, enemy_beside, all)) {
            sum_opening += BACKWARD_OPENING[open];
            sum_endgame += BACKWARD_ENDGAME;
        }
        if (!open) continue;

        Bitboard enemy_ahead = enemy_beside & ahead;
        if (!enemy_ahead) {
            passed |= square_bit(s);
            continue;
        }
        // A candidate: its supporters outnumber the enemy pawns that can stop it.
        int support = bitboard_count(neighbours & ~ahead) - bitboard_count(enemy_ahead);
        int safety = bitboard_count(neighbours & relative_rank_mask(c, r - 1)) -
                     bitboard_count(enemy_beside & relative_rank_mask(c, r + 1));
        if (support >= 0 && safety >= 0) {
            sum_opening += eval_interpolate(5, 55, r);
            sum_endgame += eval_interpolate(10, 110, r);
        }
    }
    opening = sum_opening;
    endgame = sum_endgame;
    return passed;
}

// Adds White's pawn structure minus Black's and records the passed pawns.
void eval_pawns(const Position* position, EvalInfo* info, int32_t& opening, int32_t& endgame) {
    int32_t white_opening, white_endgame, black_opening, black_endgame;
    info->passed[WHITE] = pawns_score_colour(position, WHITE, white_opening, white_endgame);
    info->passed[BLACK] = pawns_score_colour(position, BLACK, black_opening, black_endgame);
    opening += white_opening - black_opening;
    endgame += white_endgame - black_endgame;
}

// The slot of the position's pawn sets in the cache.
PawnEntry* eval_pawn_slot(EvalCache* cache, const Position* position) {
    Bitboard white = position->pieces[WHITE_PAWN], black = position->pieces[BLACK_PAWN];
    uint64_t mix = (white * 0x9E3779B97F4A7C15ULL) ^ (black * 0xC2B2AE3D27D4EB4FULL);
    return &cache->pawn[mix >> (64 - PAWN_CACHE_BITS)];
}

// Looks the pawn sets up in their slot, and on a miss scores them into it.
PawnEntry* eval_pawn_entry(const Position* position, PawnEntry* entry) {
    Bitboard white = position->pieces[WHITE_PAWN], black = position->pieces[BLACK_PAWN];
    if (entry->pawns[WHITE] == white && entry->pawns[BLACK] == black) return entry;
    EvalInfo info;
    int32_t opening = 0, endgame = 0;
    eval_pawns(position, &info, opening, endgame);
    entry->pawns[WHITE] = white;
    entry->pawns[BLACK] = black;
    entry->passed[WHITE] = info.passed[WHITE];
    entry->passed[BLACK] = info.passed[BLACK];
    entry->opening = opening;
    entry->endgame = endgame;
    entry->shelter_tag[WHITE] = entry->shelter_tag[BLACK] = 0;
    return entry;
}
