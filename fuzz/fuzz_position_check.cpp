// Checks a fuzz target runs on every position the engine accepted.
#include "fuzz_position_check.h"

#include <cstring>

#include "eval.h"
#include "fuzz_support.h"
#include "move.h"

// Runs the consistency checker; any error it raises is a fault here.
static void fuzz_validate(const Position* position, const char* when) {
    try {
        position_validate(position);
    } catch (const FuzzFatal& error) {
        fuzz_fault(when, error.message);
    }
}

// The evaluation cache of the fuzz targets (one thread).
static EvalCache* fuzz_eval_cache() {
    static EvalCache* cache = eval_cache_new();
    return cache;
}

void fuzz_check_position(Position* position) {
    fuzz_validate(position, "accepted position is inconsistent");
    (void)eval_evaluate(fuzz_eval_cache(), position);
    (void)position_dump(position);
    if (position_mover_king_attacked(position)) return;  // refused by the move list and by go
    MoveList list;
    movegen_all(position, &list);
    const uint64_t key = position->key;
    int32_t board[64];
    memcpy(board, position->board, sizeof board);
    for (int i = 0; i < list.count; ++i) {
        if (!move_is_pseudo_legal(position, list.moves[i])) fuzz_fault("generated move not pseudo-legal", "");
        if (!move_make(position, list.moves[i])) continue;
        fuzz_validate(position, "position inconsistent after a move");
        (void)eval_evaluate(fuzz_eval_cache(), position);
        move_unmake(position);
        if (position->key != key || memcmp(board, position->board, sizeof board) != 0) {
            char text[6];
            move_to_text(list.moves[i], text);
            fuzz_fault("make/unmake did not restore the position", text);
        }
    }
}
