// Evaluation driver: material and game phase, the order of the terms, the
// blend of the opening and endgame accumulators, and the shared distances.
#include "eval.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "fatal.h"

// Evaluation piece values (they differ from PIECE_VALUE).
static constexpr int32_t PAWN_OPENING = 70;
static constexpr int32_t PAWN_ENDGAME = 90;
static constexpr int32_t MINOR_VALUE = 325;
static constexpr int32_t ROOK_VALUE = 500;
static constexpr int32_t QUEEN_VALUE = 975;
static constexpr int32_t BISHOP_PAIR = 50;

// Moving first is worth this much to the side to move.
static constexpr int32_t TEMPO_OPENING = 20;
static constexpr int32_t TEMPO_ENDGAME = 10;

// Scales the span from min to max by the rank bonus of a pawn on the given relative rank.
int32_t eval_interpolate(int32_t min, int32_t max, int rank) {
    return min + ((max - min) * RANK_BONUS[rank] + 128) / 256;
}

// King steps between two squares.
int32_t square_distance(Square a, Square b) {
    int file_distance = std::abs(square_file(a) - square_file(b));
    int rank_distance = std::abs(square_rank(a) - square_rank(b));
    return file_distance > rank_distance ? file_distance : rank_distance;
}

// King steps from a square to the nearest corner.
int32_t square_corner_distance(Square s) {
    int f = square_file(s), r = square_rank(s);
    int file_distance = f < 7 - f ? f : 7 - f;
    int rank_distance = r < 7 - r ? r : 7 - r;
    return file_distance > rank_distance ? file_distance : rank_distance;
}

// Mixes the opening and endgame scores by the game phase.
int32_t eval_blend(int32_t opening, int32_t endgame, int32_t phase) {
    return ((256 - phase) * opening + phase * endgame) / 256;
}

// Counts the material and derives the phase, the exposed kings and the balances.
void eval_material_info(const Position* position, EvalInfo* info) {
    int wp = bitboard_count(position->pieces[WHITE_PAWN]), bp = bitboard_count(position->pieces[BLACK_PAWN]);
    int wn = bitboard_count(position->pieces[WHITE_KNIGHT]), bn = bitboard_count(position->pieces[BLACK_KNIGHT]);
    int wb = bitboard_count(position->pieces[WHITE_BISHOP]), bb = bitboard_count(position->pieces[BLACK_BISHOP]);
    int wr = bitboard_count(position->pieces[WHITE_ROOK]), br = bitboard_count(position->pieces[BLACK_ROOK]);
    int wq = bitboard_count(position->pieces[WHITE_QUEEN]), bq = bitboard_count(position->pieces[BLACK_QUEEN]);

    // A king is worth guarding only while the opponent keeps a queen and a second piece.
    info->king_exposed[WHITE] = bq >= 1 && bq + br + bb + bn >= 2;
    info->king_exposed[BLACK] = wq >= 1 && wq + wr + wb + wn >= 2;

    info->piece_material[WHITE] = MINOR_VALUE * (wn + wb) + ROOK_VALUE * wr + QUEEN_VALUE * wq;
    info->piece_material[BLACK] = MINOR_VALUE * (bn + bb) + ROOK_VALUE * br + QUEEN_VALUE * bq;

    // The full complement weighs 24; promoted extras cannot push the phase below 0.
    int weight = (wn + wb + bn + bb) + 2 * (wr + br) + 4 * (wq + bq);
    int missing = 24 - weight;
    if (missing < 0) missing = 0;
    info->phase = (missing * 256 + 12) / 24;

    int32_t pair = (wb >= 2 ? BISHOP_PAIR : 0) - (bb >= 2 ? BISHOP_PAIR : 0);
    int32_t pieces = info->piece_material[WHITE] - info->piece_material[BLACK] + pair;
    info->material_opening = PAWN_OPENING * (wp - bp) + pieces;
    info->material_endgame = PAWN_ENDGAME * (wp - bp) + pieces;
    info->pawn_entry = nullptr;
    info->king_attack_known = 0;
}

// Runs every term in order, each into its own slot of *terms, and returns the
// score from the side to move's view.
static inline __attribute__((always_inline)) int32_t eval_run(EvalCache* cache, const Position* position,
                                                              EvalTerms* terms) {
    EvalInfo info;
    eval_material_info(position, &info);
    *terms = EvalTerms{};
    terms->phase = info.phase;

    if (position->piece_count[WHITE] + position->piece_count[BLACK] <= ENDGAME_MAX_PIECES) {
        terms->small_endgame = 1;
        terms->score = eval_endgame(position);
        return terms->score;
    }

    // The pawn entry loads while the terms that do not need it are scored.
    PawnEntry* pawn_slot = eval_pawn_slot(cache, position);
    __builtin_prefetch(pawn_slot);
    terms->material = {info.material_opening, info.material_endgame};
    terms->pst = {position->pst_opening, position->pst_endgame};
    int32_t sign = position->side == WHITE ? 1 : -1;
    terms->side_to_move = {sign * TEMPO_OPENING, sign * TEMPO_ENDGAME};
    eval_patterns(position, terms->patterns.opening, terms->patterns.endgame);
    eval_pieces(position, &info, terms->pieces.opening, terms->pieces.endgame);
    PawnEntry* pawns = eval_pawn_entry(position, pawn_slot);
    info.pawn_entry = pawns;
    info.passed[WHITE] = pawns->passed[WHITE];
    info.passed[BLACK] = pawns->passed[BLACK];
    terms->pawns = {pawns->opening, pawns->endgame};
    eval_king_safety(position, &info, terms->king_safety);
    eval_passed_pawns(position, &info, terms->passed_pawns.opening, terms->passed_pawns.endgame);

    terms->total.opening = terms->material.opening + terms->pst.opening + terms->pawns.opening +
                           terms->side_to_move.opening + terms->patterns.opening + terms->pieces.opening +
                           terms->king_safety + terms->passed_pawns.opening;
    terms->total.endgame = terms->material.endgame + terms->pst.endgame + terms->pawns.endgame +
                           terms->side_to_move.endgame + terms->patterns.endgame + terms->pieces.endgame +
                           terms->passed_pawns.endgame;
    terms->blend = eval_blend(terms->total.opening, terms->total.endgame, info.phase);
    terms->score = sign * terms->blend;
    return terms->score;
}

EvalCache* eval_cache_new() {
    void* memory = operator new(sizeof(EvalCache), std::align_val_t(64), std::nothrow);
    if (!memory) fatal_error("Can not allocate the evaluation cache!\n");
    EvalCache* cache = static_cast<EvalCache*>(memory);
    eval_cache_clear(cache);
    return cache;
}

void eval_cache_free(EvalCache* cache) { operator delete(cache, std::align_val_t(64)); }

void eval_cache_clear(EvalCache* cache) { memset(static_cast<void*>(cache), 0, sizeof(EvalCache)); }

// Static score of the position for the side to move, from the cache when
// the same position was scored before.
int32_t eval_evaluate(EvalCache* cache, const Position* position) {
    uint32_t state = 0x100 | uint32_t(position->side) << 4 | uint32_t(position->castling);
    ScoreEntry* entry = &cache->score[position->key & ((1 << SCORE_CACHE_BITS) - 1)];
    if (entry->key == position->key && entry->state == state) return entry->score;
    EvalTerms terms;
    int32_t score = eval_run(cache, position, &terms);
    entry->key = position->key;
    entry->score = score;
    entry->state = state;
    return score;
}

// Static score with the breakdown by term.
int32_t eval_evaluate_terms(EvalCache* cache, const Position* position, EvalTerms* terms) {
    return eval_run(cache, position, terms);
}
