// eval: prints the static evaluation of a FEN and the terms it is made of.
#include <cstdio>
#include <string>

#include "eval.h"
#include "position.h"
#include "tool.h"

// Prints one term row: name, opening and endgame (White minus Black).
static void tool_eval_row(const char* name, EvalPair pair) {
    printf("  %-14s %8d %8d\n", name, pair.opening, pair.endgame);
}

// Prints the evaluation of the FEN given as one or more words and its terms.
int tool_eval(int argc, char** argv) {
    if (argc < 1) {
        fprintf(stderr, "usage: vantroc-tool eval FEN\n");
        return 1;
    }
    std::string fen = argv[0];
    for (int i = 1; i < argc; ++i) fen += std::string(" ") + argv[i];

    Position* position = position_new();
    if (const char* error = position_set_fen(position, fen.c_str())) {
        fputs(error, stderr);
        position_free(position);
        return 1;
    }
    EvalTerms terms;
    EvalCache* cache = eval_cache_new();
    int32_t score = eval_evaluate_terms(cache, position, &terms);
    eval_cache_free(cache);
    printf("eval %d\n", score);
    if (terms.small_endgame) {
        printf("small endgame: %d men, scored by the drawn-set and mating rules alone (side to move's view)\n",
               position->piece_count[WHITE] + position->piece_count[BLACK]);
        position_free(position);
        return 0;
    }
    printf("  %-14s %8s %8s   (White minus Black)\n", "term", "opening", "endgame");
    tool_eval_row("material", terms.material);
    tool_eval_row("piece-square", terms.pst);
    tool_eval_row("pawns", terms.pawns);
    tool_eval_row("side to move", terms.side_to_move);
    tool_eval_row("patterns", terms.patterns);
    tool_eval_row("pieces", terms.pieces);
    printf("  %-14s %8d %8s\n", "king safety", terms.king_safety, "-");
    tool_eval_row("passed pawns", terms.passed_pawns);
    tool_eval_row("total", terms.total);
    printf("phase %d (0 opening .. 256 endgame)\n", terms.phase);
    printf("blend ((256 - %d) * %d + %d * %d) / 256 = %d for White, %d for %s to move\n", terms.phase,
           terms.total.opening, terms.phase, terms.total.endgame, terms.blend, score,
           position->side == WHITE ? "White" : "Black");
    position_free(position);
    return 0;
}
