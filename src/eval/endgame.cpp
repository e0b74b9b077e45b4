// Endings with at most four men: known draws by material, the elementary
// mates scored by how far the lone king has been driven, and plain material
// for the rest.
#include <cstdlib>

#include "eval.h"

// Every step the lone king stands from its mating edge or corner costs 25,
// every step between the kings 12.5 (both taken twice to stay in integers).
static constexpr int32_t DEFENDER_STEP2 = 50;
static constexpr int32_t KING_DISTANCE_STEP2 = 25;
static constexpr int32_t ROOK_MATE_BASE = 1200;
static constexpr int32_t QUEEN_MATE_BASE = 1300;
static constexpr int32_t BISHOP_KNIGHT_MATE_BASE = 1000;
static constexpr int32_t TWO_BISHOPS_MATE_BASE = 1100;

// Distance of a square to the nearest edge of the board.
static int32_t endgame_edge_distance(Square s) {
    int f = square_file(s), r = square_rank(s);
    int d = f;
    if (r < d) d = r;
    if (7 - f < d) d = 7 - f;
    if (7 - r < d) d = 7 - r;
    return d;
}

// Value of a mating rule, side to move's view: base less the defender's
// distance and the kings' distance, negated when the defender is to move.
static int32_t endgame_rule_value(const Position* position, bool defender_to_move, int32_t base, int32_t distance) {
    Square white_king = bitboard_first(position->pieces[WHITE_KING]);
    Square black_king = bitboard_first(position->pieces[BLACK_KING]);
    int32_t kd = square_distance(white_king, black_king);
    int32_t v = (2 * base - DEFENDER_STEP2 * distance - KING_DISTANCE_STEP2 * kd) / 2;
    return defender_to_move ? -v : v;
}

// King and rook, or king and queen, against a bare king: drive it to the edge.
static int32_t endgame_edge_rule(const Position* position, const Bitboard* mating_pieces, int32_t base) {
    int defender = mating_pieces[position->side] ? position->xside : position->side;
    Square king = bitboard_first(position->pieces[WHITE_KING + defender]);
    return endgame_rule_value(position, defender == position->side, base, endgame_edge_distance(king));
}

// King, bishop and knight against a bare king: drive it to a corner of the bishop's colour.
static int32_t endgame_bishop_knight(const Position* position) {
    int strong = position->pieces[WHITE_BISHOP + position->side] ? position->side : position->xside;
    int defender = strong ^ 1;
    Square bishop = bitboard_first(position->pieces[WHITE_BISHOP + strong]);
    Square king = bitboard_first(position->pieces[WHITE_KING + defender]);
    bool dark = ((square_file(bishop) + square_rank(bishop)) & 1) == 0;
    Square corner_a = dark ? A1 : H1, corner_b = dark ? H8 : A8;
    int32_t da = square_distance(king, corner_a), db = square_distance(king, corner_b);
    return endgame_rule_value(position, defender == position->side, BISHOP_KNIGHT_MATE_BASE, da < db ? da : db);
}

// King and two bishops against a bare king: drive it to any corner, unless both bishops share a colour.
static int32_t endgame_two_bishops(const Position* position) {
    int strong = position->pieces[WHITE_BISHOP + position->side] ? position->side : position->xside;
    int defender = strong ^ 1;
    Bitboard bishops = position->pieces[WHITE_BISHOP + strong];
    Square first = bitboard_first(bishops), last = bitboard_last(bishops);
    if (((square_file(first) + square_rank(first)) & 1) == ((square_file(last) + square_rank(last)) & 1)) return 0;
    Square king = bitboard_first(position->pieces[WHITE_KING + defender]);
    return endgame_rule_value(position, defender == position->side, TWO_BISHOPS_MATE_BASE,
                              square_corner_distance(king));
}

// Score of an ending with at most four men, side to move's view.
int32_t eval_endgame(const Position* position) {
    int n = position->piece_count[WHITE] + position->piece_count[BLACK];
    int32_t diff = position->material[WHITE] - position->material[BLACK];
    int32_t plain = position->side == WHITE ? diff : -diff;
    int32_t magnitude = std::abs(diff);
    if (n <= 2) return 0;
    if (n == 3) {
        switch (magnitude) {
        case 300:
        case 330: return 0;
        case 500: return endgame_edge_rule(position, position->rooks, ROOK_MATE_BASE);
        case 900: return endgame_edge_rule(position, position->queens, QUEEN_MATE_BASE);
        default: return plain;
        }
    }
    switch (magnitude) {
    case 0:
    case 30:
    case 170:
    case 200:
    case 600: return 0;
    case 630: return endgame_bishop_knight(position);
    case 660: return endgame_two_bishops(position);
    default: return plain;
    }
}
