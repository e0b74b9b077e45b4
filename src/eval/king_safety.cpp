// King safety, opening only: pawn shelter and storm on the king's file and
// the files beside it, and the number and weight of pieces bearing on it.
#include "eval.h"
#include "eval_masks.h"

const int32_t KING_ATTACK_WEIGHT[16] = {0, 0, 128, 192, 224, 240, 248, 252, 254, 255, 256, 256, 256, 256, 256, 256};

// A missing shelter pawn costs 36; one d ranks short of promotion costs 36 - d * d.
static constexpr int32_t SHELTER_MISSING = 36;
// A king with its full pawn cover still pays this much.
static constexpr int32_t SHELTER_MINIMUM = 11;
// An enemy pawn 3, 4 or 5 ranks up the board from its side costs 10, 30, 60.
static constexpr int32_t STORM[8] = {0, 0, 0, 10, 30, 60, 0, 0};
// Each piece bearing on the king counts with its KING_ATTACK_* weight, scaled by KING_ATTACK_WEIGHT.
static constexpr int32_t ATTACK_UNIT = 20;

// Shelter penalty of file x for a king of colour c on relative rank k.
static int32_t king_shelter_file(const Position* position, int c, int x, int k) {
    Bitboard cover = position->pieces[WHITE_PAWN + c] & FILE_MASK[x] & ~ranks_behind(c, k);
    if (!cover) return SHELTER_MISSING;
    // The nearest cover pawn: the lowest for White, the highest for Black.
    int r = c == WHITE ? square_rank(bitboard_first(cover)) : 7 - square_rank(bitboard_last(cover));
    int d = 7 - r;
    return SHELTER_MISSING - d * d;
}

// Storm penalty of file x for a king of colour c: the enemy pawn furthest up the file from its side.
static int32_t king_storm_file(const Position* position, int c, int x) {
    Bitboard storm = position->pieces[WHITE_PAWN + (c ^ 1)] & FILE_MASK[x];
    if (!storm) return 0;
    int q = c == WHITE ? 7 - square_rank(bitboard_first(storm)) : square_rank(bitboard_last(storm));
    return STORM[q];
}

// Shelter and storm penalty of a king of colour c standing on s.
int32_t eval_king_shelter(const Position* position, Square s, int c) {
    int f = square_file(s), k = relative_rank(c, s);
    int32_t penalty = 2 * king_shelter_file(position, c, f, k);
    if (f > 0) penalty += king_shelter_file(position, c, f - 1, k);
    if (f < 7) penalty += king_shelter_file(position, c, f + 1, k);
    if (penalty == 0) penalty = SHELTER_MINIMUM;
    penalty += king_storm_file(position, c, f);
    if (f > 0) penalty += king_storm_file(position, c, f - 1);
    if (f < 7) penalty += king_storm_file(position, c, f + 1);
    return penalty;
}

// Shelter of the king of colour c, averaged with the best square it may still castle to.
static int32_t king_shelter_score(const Position* position, int c, Square king) {
    int32_t here = eval_king_shelter(position, king, c);
    int32_t best = here;
    int king_side = c == WHITE ? CASTLE_WHITE_KING : CASTLE_BLACK_KING;
    int queen_side = c == WHITE ? CASTLE_WHITE_QUEEN : CASTLE_BLACK_QUEEN;
    if (position->castling & king_side) {
        int32_t castled = eval_king_shelter(position, c == WHITE ? G1 : G8, c);
        if (castled < best) best = castled;
    }
    if (position->castling & queen_side) {
        int32_t castled = eval_king_shelter(position, c == WHITE ? B1 : B8, c);
        if (castled < best) best = castled;
    }
    return (here + best) / 2;
}

// Tag of a shelter computed for the king of colour c on `king` under the castling rights.
static uint16_t king_shelter_tag(const Position* position, int c, Square king) {
    return uint16_t(0x8000 | ((position->castling >> (2 * c)) & 3) << 6 | king);
}

// The shelter term from the entry, computed into it when its tag differs.
int32_t eval_king_shelter_cached(PawnEntry* entry, const Position* position, int c, Square king) {
    uint16_t tag = king_shelter_tag(position, c, king);
    if (entry->shelter_tag[c] != tag) {
        entry->shelter[c] = king_shelter_score(position, c, king);
        entry->shelter_tag[c] = tag;
    }
    return entry->shelter[c];
}

// The enemy pieces bearing on the king of colour c on square king, counted
// afresh (eval_pieces counts the same from its own attack sets).
static KingAttack king_attack_count(const Position* position, int c, Square king) {
    int opp = c ^ 1;
    Bitboard near = KING_ATTACKS[king], zone = KING_ZONE[king];
    KingAttack tally{0, 0};
    for (Bitboard b = position->pieces[WHITE_KNIGHT + opp]; b;) {
        Square s = bitboard_pop_first(b);
        eval_king_attack_add(&tally, KNIGHT_ATTACKS[s], KNIGHT_ATTACKS[s], near, zone, KING_ATTACK_KNIGHT);
    }
    for (Bitboard b = position->pieces[WHITE_BISHOP + opp]; b;) {
        Square s = bitboard_pop_first(b);
        eval_king_attack_add(&tally, BISHOP_RAYS[s], attacks_bishop(position, s), near, zone, KING_ATTACK_BISHOP);
    }
    for (Bitboard b = position->pieces[WHITE_ROOK + opp]; b;) {
        Square s = bitboard_pop_first(b);
        eval_king_attack_add(&tally, ROOK_RAYS[s], attacks_rook(position, s), near, zone, KING_ATTACK_ROOK);
    }
    for (Bitboard b = position->pieces[WHITE_QUEEN + opp]; b;) {
        Square s = bitboard_pop_first(b);
        eval_king_attack_add(&tally, QUEEN_RAYS[s], attacks_queen(position, s), near, zone, KING_ATTACK_QUEEN);
    }
    return tally;
}

// Penalty of a king for the pieces bearing on it: their weight, scaled by
// their number.
static int32_t king_attack_penalty(KingAttack attack) {
    // A legal side has at most 15 pieces besides its king; more only from a made-up board.
    int count = attack.count > 15 ? 15 : attack.count;
    return attack.weight * ATTACK_UNIT * KING_ATTACK_WEIGHT[count] / 256;
}

// Adds White's king-safety penalties minus Black's to the opening score.
void eval_king_safety(const Position* position, const EvalInfo* info, int32_t& opening) {
    int32_t score[2] = {0, 0};
    for (int c = WHITE; c <= BLACK; ++c) {
        if (!info->king_exposed[c]) continue;
        Square king = bitboard_first(position->pieces[WHITE_KING + c]);
        int32_t shelter = info->pawn_entry ? eval_king_shelter_cached(info->pawn_entry, position, c, king)
                                           : king_shelter_score(position, c, king);
        KingAttack attack = info->king_attack_known ? info->king_attack[c] : king_attack_count(position, c, king);
        score[c] = -shelter - king_attack_penalty(attack);
    }
    opening += score[WHITE] - score[BLACK];
}
