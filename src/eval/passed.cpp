// Passed pawns: a bonus growing with the advance and with the defending
// king's distance, and a far larger one for a pawn nobody can stop.
#include "eval.h"
#include "eval_masks.h"

// Endgame bonus scale of a passed pawn, out of 256 at the seventh rank.
static constexpr int32_t PASSED_SCALE = 120;
// An unstoppable pawn is worth most of a queen on top.
static constexpr int32_t UNSTOPPABLE_SCALE = PASSED_SCALE + 800;
static constexpr int32_t PASSED_BASE_ENDGAME = 20;
// Each step between the square ahead and the own king costs 5, each step to the enemy king earns 20.
static constexpr int32_t OWN_KING_STEP = 5;
static constexpr int32_t ENEMY_KING_STEP = 20;

// Whether the passed pawn of colour c on s (relative rank r) queens against a
// bare king: the enemy king is outside its square, or its own king escorts it.
static bool passed_unstoppable(const Position* position, int c, Square s, int r, Square own_king, Square enemy_king) {
    int f = square_file(s);
    if (!(position->pieces[c] & FILE_MASK[f] & ranks_ahead(c, r))) {
        int steps = 7 - (r == 1 ? 2 : r);  // the first move may be a double step
        Square promotion = c == WHITE ? f + 56 : f;
        int reach = square_distance(enemy_king, promotion) - (position->side != c);
        if (reach > steps) return true;
    }
    return relative_rank(c, own_king) >= 6 && square_distance(own_king, s) == 1 &&
           !((f == 0 || f == 7) && square_file(own_king) == f);
}

// Scores the passed pawns of colour c (positive is good for c).
static void passed_score_colour(const Position* position, const EvalInfo* info, int c, int32_t& opening,
                                int32_t& endgame) {
    Square own_king = bitboard_first(position->pieces[WHITE_KING + c]);
    Square enemy_king = bitboard_first(position->pieces[WHITE_KING + (c ^ 1)]);
    bool bare_defender = info->piece_material[c ^ 1] == 0;
    int32_t sum_opening = 0, sum_endgame = 0;
    for (Bitboard b = info->passed[c]; b;) {
        Square s = bitboard_pop_first(b);
        int r = relative_rank(c, s);
        sum_opening += eval_interpolate(10, 70, r);
        int32_t scale = PASSED_SCALE;
        if (bare_defender && passed_unstoppable(position, c, s, r, own_king, enemy_king)) scale = UNSTOPPABLE_SCALE;
        Square ahead = c == WHITE ? s + 8 : s - 8;
        scale -= OWN_KING_STEP * square_distance(ahead, own_king);
        scale += ENEMY_KING_STEP * square_distance(ahead, enemy_king);
        sum_endgame += PASSED_BASE_ENDGAME;
        if (scale > 0) sum_endgame += eval_interpolate(0, scale, r);
    }
    opening = sum_opening;
    endgame = sum_endgame;
}

// Adds White's passed-pawn bonuses minus Black's.
void eval_passed_pawns(const Position* position, const EvalInfo* info, int32_t& opening, int32_t& endgame) {
    int32_t white_opening, white_endgame, black_opening, black_endgame;
    passed_score_colour(position, info, WHITE, white_opening, white_endgame);
    passed_score_colour(position, info, BLACK, black_opening, black_endgame);
    opening += white_opening - black_opening;
    endgame += white_endgame - black_endgame;
}
