// Static evaluation: material and phase, pawn structure, passed pawns, pieces
// and patterns, king safety, small endgames, and the piece-square table.
#pragma once

#include <cstdint>

#include "position.h"

inline constexpr int ENDGAME_MAX_PIECES = 4;

// No evaluation reaches this many centipawns either way: nine queens, both
// rooks, both bishops and both knights against a bare king, placed for the
// most, stay below it. A search score beyond it is a mate or a window's edge.
inline constexpr int32_t EVAL_SCORE_MAX = 12800;

inline constexpr int32_t RANK_BONUS[8] = {0, 0, 0, 26, 77, 154, 256, 0};

// Opening bonus of a knight per own pawn defending its square, by colour and square.
extern const int32_t OUTPOST_BONUS[2][64];

// Share (out of 256) of the attackers' weight a king pays, by number of attackers.
extern const int32_t KING_ATTACK_WEIGHT[16];

// One entry of the pawn-structure cache: what depends on the pawns alone,
// and the shelter of each king (pawns, its square and its castling rights).
// 64 bytes, one cache line:
//
//   bytes  0-15  pawns[2]       White's and Black's pawn sets: the whole key
//   bytes 16-31  passed[2]      passed pawns of each colour
//   bytes 32-35  opening        pawn structure, White minus Black
//   bytes 36-39  endgame
//   bytes 40-43  shelter_tag[2] what shelter[c] was computed for, 0 = nothing:
//
//                   15   14    8 7      6 5          0
//                  +---+-------+--------+------------+
//                  | 1 |   0   | rights | king square|
//                  +---+-------+--------+------------+
//                  rights: the colour's two castling bits, king side low
//
//   bytes 44-51  shelter[2]     the king-safety shelter term for that tag
//   bytes 52-63  unused
//
// A zeroed entry is a valid one: no pawns score 0 and pass none.
struct alignas(64) PawnEntry {
    Bitboard pawns[2];
    Bitboard passed[2];
    int32_t opening;
    int32_t endgame;
    uint16_t shelter_tag[2];
    int32_t shelter[2];
};
static_assert(sizeof(PawnEntry) == 64);

// The enemy pieces bearing on one king, as the king-safety term counts them.
struct KingAttack {
    int32_t count;   // pieces counted
    int32_t weight;  // their summed attack weights
};

struct EvalInfo {
    int32_t king_exposed[2];
    int32_t piece_material[2];
    int32_t phase;
    int32_t material_opening;
    int32_t material_endgame;
    Bitboard passed[2];
    PawnEntry* pawn_entry;      // the cached pawn terms, or nullptr to compute the shelter afresh
    KingAttack king_attack[2];  // on the king of each colour, once king_attack_known
    int32_t king_attack_known;  // 1 when eval_pieces has counted king_attack from its own attack sets
};

// Attack weights of the pieces bearing on a king.
inline constexpr int32_t KING_ATTACK_KNIGHT = 1, KING_ATTACK_BISHOP = 1, KING_ATTACK_ROOK = 2, KING_ATTACK_QUEEN = 4;

// Counts a piece into *tally when its empty-board lines `rays` reach a square
// next to the king (`near`) and its real `attacks` reach the king's zone.
inline void eval_king_attack_add(KingAttack* tally, Bitboard rays, Bitboard attacks, Bitboard near, Bitboard zone,
                                 int32_t weight) {
    const int32_t hits = ((rays & near) != 0) & ((attacks & zone) != 0);
    tally->count += hits;
    tally->weight += weight * hits;
}

// One term of the evaluation, White minus Black.
struct EvalPair {
    int32_t opening;
    int32_t endgame;
};

// Every term of one evaluation, as the diagnostic tool prints them.
struct EvalTerms {
    int32_t small_endgame;  // 1 when the small-endgame rules gave the score (no term below is filled)
    EvalPair material;
    EvalPair pst;
    EvalPair pawns;
    EvalPair side_to_move;
    EvalPair patterns;
    EvalPair pieces;
    int32_t king_safety;  // opening only
    EvalPair passed_pawns;
    EvalPair total;  // sum of the terms above
    int32_t phase;
    int32_t blend;  // total blended by phase, White's view
    int32_t score;  // final score, side to move's view
};

// One entry of the score cache, 16 bytes:
//
//   bytes 0-7    key    position key
//   bytes 8-11   score  side to move's view
//   bytes 12-15  state  below
//
//                   31      9   8    7     5   4    3        0
//                  +---------+---+--------+------+----------+
//                  |    0    | 1 |   0    | side | castling |
//                  +---------+---+--------+------+----------+
//
// The side to move is in the key too, but a caller may set it by hand; the
// castling rights are not in the key and the king shelter depends on them.
struct ScoreEntry {
    uint64_t key;
    int32_t score;
    uint32_t state;
};
static_assert(sizeof(ScoreEntry) == 16);

// Slots of the score cache and of the pawn-structure cache, powers of two.
inline constexpr int SCORE_CACHE_BITS = 14;
inline constexpr int PAWN_CACHE_BITS = 13;

// The evaluation's caches of one thread: scores of whole positions and the
// pawn-structure terms of pawn sets. Each search thread has its own.
struct EvalCache {
    ScoreEntry score[1 << SCORE_CACHE_BITS];
    PawnEntry pawn[1 << PAWN_CACHE_BITS];
};

// A new, empty cache (released with eval_cache_free).
EvalCache* eval_cache_new();

// Releases a cache.
void eval_cache_free(EvalCache* cache);

// Empties a cache.
void eval_cache_clear(EvalCache* cache);

// Static score of the position, side to move's view, through the cache.
int32_t eval_evaluate(EvalCache* cache, const Position* position);

// The same score, with every term written to *terms (the pawn terms through
// the cache).
int32_t eval_evaluate_terms(EvalCache* cache, const Position* position, EvalTerms* terms);

// ((256 - phase) * opening + phase * endgame) / 256, truncating toward zero.
int32_t eval_blend(int32_t opening, int32_t endgame, int32_t phase);

// Material balance, phase, exposed kings and piece material from the piece
// counts; leaves info->pawn_entry empty and the king attacks uncounted.
void eval_material_info(const Position* position, EvalInfo* info);

// min + ((max - min) * RANK_BONUS[rank] + 128) / 256, truncating toward zero.
int32_t eval_interpolate(int32_t min, int32_t max, int rank);

// King distance between two squares.
int32_t square_distance(Square a, Square b);

// King distance from a square to the nearest corner.
int32_t square_corner_distance(Square s);

// Pawn structure; fills info->passed.
void eval_pawns(const Position* position, EvalInfo* info, int32_t& opening, int32_t& endgame);

// The cache's pawn slot for the position's pawns.
PawnEntry* eval_pawn_slot(EvalCache* cache, const Position* position);

// The position's pawn-cache entry in its slot (from eval_pawn_slot), filled
// by the pawn-structure term when the slot holds other pawns.
PawnEntry* eval_pawn_entry(const Position* position, PawnEntry* entry);

// The shelter term of the king of colour c on `king` (the average of its own
// and its best castled shelter), from the entry when it was computed there.
int32_t eval_king_shelter_cached(PawnEntry* entry, const Position* position, int c, Square king);

// Fixed-square patterns (trapped and blocked bishops, rooks shut in by the king).
void eval_patterns(const Position* position, int32_t& opening, int32_t& endgame);

// Mobility, outposts, rook files, seventh rank, queen closeness; counts the
// pieces bearing on each king into info->king_attack from the same attack sets.
void eval_pieces(const Position* position, EvalInfo* info, int32_t& opening, int32_t& endgame);

// Shelter, storm and attackers of exposed kings (opening only).
void eval_king_safety(const Position* position, const EvalInfo* info, int32_t& opening);

// Shelter-and-storm penalty of a king of colour c on square s.
int32_t eval_king_shelter(const Position* position, Square s, int c);

// Passed pawns found by eval_pawns.
void eval_passed_pawns(const Position* position, const EvalInfo* info, int32_t& opening, int32_t& endgame);

// Whole score of a position with at most four pieces, side to move's view.
int32_t eval_endgame(const Position* position);
