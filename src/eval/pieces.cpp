// Piece activity: mobility, knight outposts, rooks on open files and near the
// enemy king, rooks and queens on the seventh rank, queen closeness.
#include <cstdlib>

#include "eval.h"
#include "eval_masks.h"

// Bonus of a knight on an advanced central square, per own pawn defending it;
// rows from the first rank up, Black's table is White's mirrored.
// clang-format off
const int32_t OUTPOST_BONUS[2][64] = {
    {
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 2, 5, 10, 10, 5, 2, 0,
        0, 2, 5, 10, 10, 5, 2, 0,
        0, 0, 4, 5, 5, 4, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
    },
    {
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 4, 5, 5, 4, 0, 0,
        0, 2, 5, 10, 10, 5, 2, 0,
        0, 2, 5, 10, 10, 5, 2, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
    },
};
// clang-format on

// Mobility: squares an attack set reaches that are empty or hold an enemy piece.
static constexpr int32_t KNIGHT_MOBILITY = 4, KNIGHT_MOBILITY_ZERO = 4;
static constexpr int32_t BISHOP_MOBILITY = 5, BISHOP_MOBILITY_ZERO = 6;
static constexpr int32_t ROOK_MOBILITY_OPENING = 2, ROOK_MOBILITY_ENDGAME = 4, ROOK_MOBILITY_ZERO = 7;
static constexpr int32_t ROOK_BASE = -10;
// A rook without an own pawn on its file: 10 when an enemy pawn is there, 20 on a fully open file.
static constexpr int32_t ROOK_HALF_OPEN = 10, ROOK_OPEN = 20;
// Opening bonus of such a rook aimed at an exposed king's file, or a file beside it.
static constexpr int32_t ROOK_KING_FILE = 20, ROOK_KING_ADJACENT_FILE = 10;
static constexpr int32_t ROOK_SEVENTH_OPENING = 20, ROOK_SEVENTH_ENDGAME = 40;
static constexpr int32_t QUEEN_SEVENTH_OPENING = 10, QUEEN_SEVENTH_ENDGAME = 20;
static constexpr int32_t QUEEN_CLOSENESS = 10;

// Whether a rook or queen of colour c on s is on its seventh rank with
// something to attack there: an enemy pawn on that rank or the king behind it.
static bool pieces_on_seventh(const Position* position, int c, Square s) {
    Bitboard seventh = relative_rank_mask(c, 6);
    return (square_bit(s) & seventh) && ((position->pieces[WHITE_PAWN + (c ^ 1)] & seventh) ||
                                         (position->pieces[WHITE_KING + (c ^ 1)] & relative_rank_mask(c, 7)));
}

// Scores the pieces of colour c (positive is good for c); when the enemy king
// is exposed, also counts those bearing on it into *tally.
template <bool KING_EXPOSED>
static void pieces_score_colour(const Position* position, int c, int32_t& opening, int32_t& endgame,
                                KingAttack* tally) {
    int opp = c ^ 1;
    Bitboard target = position->empty | position->pieces[opp];
    Square enemy_king = bitboard_first(position->pieces[WHITE_KING + opp]);
    Bitboard near = KING_ATTACKS[enemy_king], zone = KING_ZONE[enemy_king];
    int32_t sum_opening = 0, sum_endgame = 0;
    *tally = KingAttack{0, 0};

    for (Bitboard b = position->pieces[WHITE_KNIGHT + c]; b;) {
        Square s = bitboard_pop_first(b);
        const Bitboard attacks = KNIGHT_ATTACKS[s];
        if (KING_EXPOSED) eval_king_attack_add(tally, attacks, attacks, near, zone, KING_ATTACK_KNIGHT);
        int32_t mobility = KNIGHT_MOBILITY * (bitboard_count(attacks & target) - KNIGHT_MOBILITY_ZERO);
        sum_opening += mobility;
        sum_endgame += mobility;
        // The squares an own pawn defends s from are those an enemy pawn on s would attack.
        int defenders = bitboard_count(PAWN_ATTACKS[opp][s] & position->pieces[WHITE_PAWN + c]);
        sum_opening += defenders * OUTPOST_BONUS[c][s];
    }

    for (Bitboard b = position->pieces[WHITE_BISHOP + c]; b;) {
        Square s = bitboard_pop_first(b);
        const Bitboard attacks = attacks_bishop(position, s);
        if (KING_EXPOSED) eval_king_attack_add(tally, BISHOP_RAYS[s], attacks, near, zone, KING_ATTACK_BISHOP);
        int32_t mobility = BISHOP_MOBILITY * (bitboard_count(attacks & target) - BISHOP_MOBILITY_ZERO);
        sum_opening += mobility;
        sum_endgame += mobility;
    }

    for (Bitboard b = position->pieces[WHITE_ROOK + c]; b;) {
        Square s = bitboard_pop_first(b);
        const Bitboard attacks = attacks_rook(position, s);
        if (KING_EXPOSED) eval_king_attack_add(tally, ROOK_RAYS[s], attacks, near, zone, KING_ATTACK_ROOK);
        int count = bitboard_count(attacks & target) - ROOK_MOBILITY_ZERO;
        sum_opening += ROOK_MOBILITY_OPENING * count + ROOK_BASE;
        sum_endgame += ROOK_MOBILITY_ENDGAME * count + ROOK_BASE;
        int f = square_file(s);
        if (!(position->pieces[WHITE_PAWN + c] & FILE_MASK[f])) {
            int32_t file_bonus = (position->pieces[WHITE_PAWN + opp] & FILE_MASK[f]) ? ROOK_HALF_OPEN : ROOK_OPEN;
            sum_opening += file_bonus;
            sum_endgame += file_bonus;
            if (KING_EXPOSED) {
                if (position->pieces[WHITE_KING + opp] & FILE_MASK[f]) sum_opening += ROOK_KING_FILE;
                else if (position->pieces[WHITE_KING + opp] & ADJACENT_FILES[f]) sum_opening += ROOK_KING_ADJACENT_FILE;
            }
        }
        if (pieces_on_seventh(position, c, s)) {
            sum_opening += ROOK_SEVENTH_OPENING;
            sum_endgame += ROOK_SEVENTH_ENDGAME;
        }
    }

    for (Bitboard b = position->pieces[WHITE_QUEEN + c]; b;) {
        Square s = bitboard_pop_first(b);
        // The queen's attacks serve only the king term: looked up only when its lines can reach.
        if (KING_EXPOSED && (QUEEN_RAYS[s] & near))
            eval_king_attack_add(tally, QUEEN_RAYS[s], attacks_queen(position, s), near, zone, KING_ATTACK_QUEEN);
        int32_t closeness = QUEEN_CLOSENESS - std::abs(square_file(s) - square_file(enemy_king)) -
                            std::abs(square_rank(s) - square_rank(enemy_king));
        sum_opening += closeness;
        sum_endgame += closeness;
        if (pieces_on_seventh(position, c, s)) {
            sum_opening += QUEEN_SEVENTH_OPENING;
            sum_endgame += QUEEN_SEVENTH_ENDGAME;
        }
    }
    opening = sum_opening;
    endgame = sum_endgame;
}

// Scores the pieces of colour c into opening and endgame, and counts those
// bearing on the enemy king when it is exposed (one that is not pays nothing
// for its attackers, which then go uncounted).
static void pieces_score_side(const Position* position, EvalInfo* info, int c, int32_t& opening, int32_t& endgame) {
    KingAttack* tally = &info->king_attack[c ^ 1];
    if (info->king_exposed[c ^ 1]) pieces_score_colour<true>(position, c, opening, endgame, tally);
    else pieces_score_colour<false>(position, c, opening, endgame, tally);
}

// Adds White's piece activity minus Black's; White's pieces bear on Black's king and Black's on White's.
void eval_pieces(const Position* position, EvalInfo* info, int32_t& opening, int32_t& endgame) {
    int32_t white_opening, white_endgame, black_opening, black_endgame;
    pieces_score_side(position, info, WHITE, white_opening, white_endgame);
    pieces_score_side(position, info, BLACK, black_opening, black_endgame);
    info->king_attack_known = 1;
    opening += white_opening - black_opening;
    endgame += white_endgame - black_endgame;
}
