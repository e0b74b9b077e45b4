// perft and perft-suite: count the leaf nodes of the legal move tree, making
// every move above the last ply with move_make as the search does; at the
// last ply the moves that cannot expose their king are counted without being
// listed, and only the others are made.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "move.h"
#include "tool.h"

namespace {

constexpr int PERFT_MAX_DEPTH = 32;

// Leaf count below the position at `depth` (at least 1).
uint64_t perft_count(Position* position, int depth);

// Legal moves of one list at the last ply. Without a check to answer, a move
// of a piece other than the king (and other than an en-passant capture, which
// takes a second piece off) can only expose its king along the line from the
// king through its origin, so a piece off every line of the king that an enemy
// slider of that kind stands on moves legally; any other move is made and
// taken back, as the search tests it.
inline uint64_t perft_leaves(Position* position, const MoveList* list) {
    const int us = position->side, them = us ^ 1;
    const Square k = bitboard_first(position->pieces[WHITE_KING + us]);
    const Bitboard queens = position->pieces[WHITE_QUEEN + them];
    const Bitboard rook_lines = (position->pieces[WHITE_ROOK + them] | queens) & ROOK_RAYS[k] ? ROOK_RAYS[k] : 0;
    const Bitboard bishop_lines =
        (position->pieces[WHITE_BISHOP + them] | queens) & BISHOP_RAYS[k] ? BISHOP_RAYS[k] : 0;
    // Origins from which a move needs the full test: the king's square, and
    // every origin when in check.
    const Bitboard exposed = position->in_check ? ~Bitboard(0) : rook_lines | bishop_lines | square_bit(k);
    uint64_t nodes = 0;
    for (int n = 0; n < list->count; ++n) {
        const Move m = list->moves[n];
        const Square from = move_from(m), to = move_to(m);
        const bool en_passant = (position->board[from] >> 1) == PAWN && ((to - from) & 1) && !position->board[to];
        if (!(exposed & square_bit(from)) && !en_passant) {
            ++nodes;
        } else if (move_make(position, m)) {
            ++nodes;
            move_unmake(position);
        }
    }
    return nodes;
}

// Counts the legal moves of the side to move from the given origins and
// targets (one move each, four for a pawn reaching the last rank) by making
// each one, as the search tests them.
inline uint64_t perft_make_each(Position* position, Square from, Bitboard targets, bool pawn) {
    const int us = position->side;
    uint64_t nodes = 0;
    while (targets) {
        const Square to = bitboard_pop_first(targets);
        if (pawn && (to >> 3) == (us == WHITE ? 7 : 0)) {
            for (int piece : {WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP, WHITE_KNIGHT})
                if (move_make(position, move_new(from, to, piece + us))) {
                    ++nodes;
                    move_unmake(position);
                }
        } else if (move_make(position, move_new(from, to))) {
            ++nodes;
            move_unmake(position);
        }
    }
    return nodes;
}

// The legal moves at the last ply, counted without listing them. Out of
// check, a piece other than the king off every line of the king that an
// enemy slider of that kind stands on moves legally wherever it may go, so its
// targets are only counted; the king, the pieces on such lines and the
// en-passant captures are made and taken back. In check every move is made,
// from the generated lists.
uint64_t perft_last_ply(Position* position) {
    if (position->in_check) {
        MoveList list;
        movegen_captures(position, &list);
        uint64_t nodes = perft_leaves(position, &list);
        movegen_quiet(position, &list, nullptr);
        return nodes + perft_leaves(position, &list);
    }
    const int us = position->side, them = us ^ 1;
    const Bitboard own = position->pieces[us], enemy = position->pieces[them];
    const Bitboard empty = ~(own | enemy);
    const Square k = bitboard_first(position->pieces[WHITE_KING + us]);
    const Bitboard queens = position->pieces[WHITE_QUEEN + them];
    const Bitboard rook_lines = (position->pieces[WHITE_ROOK + them] | queens) & ROOK_RAYS[k] ? ROOK_RAYS[k] : 0;
    const Bitboard bishop_lines =
        (position->pieces[WHITE_BISHOP + them] | queens) & BISHOP_RAYS[k] ? BISHOP_RAYS[k] : 0;
    const Bitboard exposed = rook_lines | bishop_lines;
    uint64_t nodes = 0;

    // Knights, bishops, rooks and queens: counted off the lines, made on them.
    for (int type = KNIGHT; type <= QUEEN; ++type) {
        Bitboard pieces = position->pieces[type * 2 + us];
        while (pieces) {
            const Square s = bitboard_pop_first(pieces);
            Bitboard targets = type == KNIGHT   ? KNIGHT_ATTACKS[s]
                               : type == BISHOP ? attacks_bishop(position, s)
                               : type == ROOK   ? attacks_rook(position, s)
                                                : attacks_bishop(position, s) | attacks_rook(position, s);
            targets &= ~own;
            nodes += exposed & square_bit(s) ? perft_make_each(position, s, targets, false) : bitboard_count(targets);
        }
    }

    // Pawns off the lines, set-wise: pushes, double pushes and captures, each
    // arrival on the last rank four promotions.
    const Bitboard pawns = position->pieces[WHITE_PAWN + us];
    const Bitboard free_pawns = pawns & ~exposed;
    const Bitboard last_rank = RANK_MASK[us == WHITE ? 7 : 0];
    Bitboard single, twice, left, right;
    if (us == WHITE) {
        single = (free_pawns << 8) & empty;
        twice = ((single & RANK_MASK[2]) << 8) & empty;
        left = ((free_pawns & ~FILE_MASK[0]) << 7) & enemy;
        right = ((free_pawns & ~FILE_MASK[7]) << 9) & enemy;
    } else {
        single = (free_pawns >> 8) & empty;
        twice = ((single & RANK_MASK[5]) >> 8) & empty;
        left = ((free_pawns & ~FILE_MASK[0]) >> 9) & enemy;
        right = ((free_pawns & ~FILE_MASK[7]) >> 7) & enemy;
    }
    for (Bitboard arrivals : {single, left, right})
        nodes += bitboard_count(arrivals & ~last_rank) + 4 * bitboard_count(arrivals & last_rank);
    nodes += bitboard_count(twice);

    // Pawns on the lines, one by one.
    Bitboard pinned_pawns = pawns & exposed;
    while (pinned_pawns) {
        const Square s = bitboard_pop_first(pinned_pawns);
        const int forward = us == WHITE ? 8 : -8;
        Bitboard targets = PAWN_ATTACKS[us][s] & enemy;
        if (empty & square_bit(s + forward)) {
            targets |= square_bit(s + forward);
            if ((s >> 3) == (us == WHITE ? 1 : 6) && (empty & square_bit(s + 2 * forward)))
                targets |= square_bit(s + 2 * forward);
        }
        nodes += perft_make_each(position, s, targets, true);
    }

    // En-passant captures take a second piece off: always made.
    if (position->ep_square) {
        Bitboard capturers = PAWN_ATTACKS[them][position->ep_square] & pawns;
        while (capturers)
            nodes += perft_make_each(position, bitboard_pop_first(capturers), square_bit(position->ep_square), false);
    }

    // The king, castlings included: always made.
    nodes += perft_make_each(position, k, KING_ATTACKS[k] & ~own, false);
    for (int side_step : {2, -2}) {
        const Move castle = move_new(k, k + side_step);
        if (unsigned(k + side_step) < 64 && move_is_pseudo_legal(position, castle) && move_make(position, castle)) {
            ++nodes;
            move_unmake(position);
        }
    }
    return nodes;
}

// Leaf count of the moves of one list, above the last ply.
inline uint64_t perft_list(Position* position, const MoveList* list, int depth) {
    uint64_t nodes = 0;
    for (int k = 0; k < list->count; ++k) {
        if (!move_make(position, list->moves[k])) continue;
        nodes += perft_count(position, depth - 1);
        move_unmake(position);
    }
    return nodes;
}

uint64_t perft_count(Position* position, int depth) {
    if (depth == 1) return perft_last_ply(position);
    MoveList list;
    movegen_captures(position, &list);
    uint64_t nodes = perft_list(position, &list, depth);
    movegen_quiet(position, &list, nullptr);
    return nodes + perft_list(position, &list, depth);
}

// Parses a whole decimal number in lo..hi; false when the text is anything else.
bool perft_parse_int(const char* text, long lo, long hi, long* value) {
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    *value = v;
    return true;
}

// Seconds since `start`.
double perft_seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Removes leading and trailing white space.
std::string perft_trim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n\v\f");
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(b, e - b + 1);
}

// Sets the position from FEN text, or reports the error on stderr.
bool perft_set_position(Position* position, const char* fen, const char* where) {
    if (const char* error = position_set_fen(position, fen)) {
        fprintf(stderr, "%s%s", where, error);
        return false;
    }
    if (position_mover_king_attacked(position)) {
        fprintf(stderr, "%sIllegal position: the side not to move is in check!\n", where);
        return false;
    }
    return true;
}

// Runs one suite line: "FEN ;D1 n ;D2 n ..." up to max_depth. Returns false
// on a malformed line; counts passes and failures.
bool perft_suite_line(Position* position, const std::string& line, int line_number, int max_depth, int* passed,
                      int* failed) {
    char where[64];
    snprintf(where, sizeof where, "line %d: ", line_number);
    size_t semicolon = line.find(';');
    std::string fen = perft_trim(line.substr(0, semicolon));
    if (semicolon == std::string::npos) {
        fprintf(stderr, "%sno depth fields\n", where);
        return false;
    }
    if (!perft_set_position(position, fen.c_str(), where)) return false;
    size_t at = semicolon + 1;
    while (at <= line.size()) {
        size_t next = line.find(';', at);
        std::string field = perft_trim(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? line.size() + 1 : next + 1;
        if (field.empty()) continue;
        int depth = 0;
        unsigned long long expected = 0;
        int consumed = 0;
        if (sscanf(field.c_str(), "D%d %llu%n", &depth, &expected, &consumed) != 2 || consumed != int(field.size()) ||
            depth < 1 || depth > PERFT_MAX_DEPTH) {
            fprintf(stderr, "%sbad depth field \"%s\"\n", where, field.c_str());
            return false;
        }
        if (depth > max_depth) continue;
        uint64_t nodes = perft_count(position, depth);
        if (nodes == expected) {
            ++*passed;
        } else {
            ++*failed;
            printf("FAIL line %d depth %d: expected %llu, got %" PRIu64 ": %s\n", line_number, depth, expected, nodes,
                   fen.c_str());
            fflush(stdout);
        }
    }
    return true;
}

}  // namespace

// perft DEPTH [FEN...]: the leaf count of each legal root move, then the total.
int tool_perft(int argc, char** argv) {
    long depth = 0;
    if (argc < 1 || !perft_parse_int(argv[0], 1, PERFT_MAX_DEPTH, &depth)) {
        fprintf(stderr, "usage: vantroc-tool perft DEPTH [FEN] (DEPTH 1..%d)\n", PERFT_MAX_DEPTH);
        return 1;
    }
    Position* position = position_new();
    if (argc > 1) {
        std::string fen;
        for (int k = 1; k < argc; ++k) {
            if (k > 1) fen += ' ';
            fen += argv[k];
        }
        if (!perft_set_position(position, fen.c_str(), "")) {
            position_free(position);
            return 1;
        }
    }

    auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    MoveList roots[2];
    movegen_captures(position, &roots[0]);
    movegen_quiet(position, &roots[1], nullptr);
    for (const MoveList& list : roots)
        for (int k = 0; k < list.count; ++k) {
            Move m = list.moves[k];
            if (!move_make(position, m)) continue;
            uint64_t nodes = depth == 1 ? 1 : perft_count(position, int(depth) - 1);
            move_unmake(position);
            char text[6];
            move_to_text(m, text);
            printf("%s: %" PRIu64 "\n", text, nodes);
            total += nodes;
        }
    double seconds = perft_seconds_since(start);
    printf("nodes %" PRIu64 "\n", total);
    printf("time %.3f\n", seconds);
    printf("nps %" PRIu64 "\n", seconds > 0 ? uint64_t(double(total) / seconds) : total);
    position_free(position);
    return 0;
}

// perft-suite FILE [MAXDEPTH]: checks every listed count; a line per failure.
int tool_perft_suite(int argc, char** argv) {
    long max_depth = PERFT_MAX_DEPTH;
    if (argc < 1 || argc > 2 || (argc == 2 && !perft_parse_int(argv[1], 1, PERFT_MAX_DEPTH, &max_depth))) {
        fprintf(stderr, "usage: vantroc-tool perft-suite FILE [MAXDEPTH] (MAXDEPTH 1..%d)\n", PERFT_MAX_DEPTH);
        return 1;
    }
    FILE* file = fopen(argv[0], "r");
    if (!file) {
        fprintf(stderr, "perft-suite: cannot open %s\n", argv[0]);
        return 1;
    }
    Position* position = position_new();
    int passed = 0, failed = 0, line_number = 0;
    bool ok = true;
    std::string line;
    for (int ch = 0; ok && ch != EOF;) {
        line.clear();
        while ((ch = fgetc(file)) != EOF && ch != '\n') line += char(ch);
        ++line_number;
        std::string trimmed = perft_trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        ok = perft_suite_line(position, trimmed, line_number, int(max_depth), &passed, &failed);
    }
    fclose(file);
    position_free(position);
    if (!ok) return 1;
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
