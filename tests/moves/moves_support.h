// Helpers shared by the move tests: positions from FEN, moves by text, a
// snapshot of the record's state and a from-scratch rebuild to compare with.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "move.h"

namespace moves_test {

struct PositionDeleter {
    void operator()(Position* position) const { position_free(position); }
};
using PositionPtr = std::unique_ptr<Position, PositionDeleter>;

// A position set from FEN text (the start position for "startpos").
inline PositionPtr make_position(const std::string& fen = "startpos") {
    PositionPtr position(position_new());
    if (fen != "startpos") {
        const char* error = position_set_fen(position.get(), fen.c_str());
        EXPECT_EQ(error, nullptr) << fen << ": " << (error ? error : "");
    }
    return position;
}

// Text of a move code.
inline std::string text_of(Move m) {
    char text[6];
    move_to_text(m, text);
    return text;
}

// Texts of the moves of a list, in order.
inline std::vector<std::string> texts_of(const MoveList& list) {
    std::vector<std::string> texts;
    for (int k = 0; k < list.count; ++k) texts.push_back(text_of(list.moves[k]));
    return texts;
}

// The generated move with this text, or MOVE_NULL.
inline Move find_move(const Position* position, const std::string& text) {
    MoveList list;
    movegen_all(position, &list);
    for (int k = 0; k < list.count; ++k)
        if (text_of(list.moves[k]) == text) return list.moves[k];
    return MOVE_NULL;
}

// Makes the move named by text; fails the test when it is not generated.
inline int make_text(Position* position, const std::string& text) {
    Move m = find_move(position, text);
    EXPECT_NE(m, MOVE_NULL) << "not generated: " << text;
    return m == MOVE_NULL ? 0 : move_make(position, m);
}

// Everything a make/unmake pair must give back, apart from the histories.
struct Snapshot {
    Bitboard pieces[14];
    Bitboard empty, by_file, by_antidiagonal, by_diagonal;
    uint64_t key;
    int32_t ply, side, xside, ep_square, castling, in_check, fifty;
    int32_t board[64];
    int32_t piece_count[2], material[2], pst_opening, pst_endgame;
    bool operator==(const Snapshot&) const = default;
};

// The state of the record now.
inline Snapshot snapshot_of(const Position* p) {
    Snapshot s{};
    memcpy(s.pieces, p->pieces, sizeof s.pieces);
    s.empty = p->empty;
    s.by_file = p->occupied_by_file;
    s.by_antidiagonal = p->occupied_by_antidiagonal;
    s.by_diagonal = p->occupied_by_diagonal;
    s.key = p->key;
    s.ply = p->ply;
    s.side = p->side;
    s.xside = p->xside;
    s.ep_square = p->ep_square;
    s.castling = p->castling;
    s.in_check = p->in_check;
    s.fifty = p->fifty[p->ply];
    memcpy(s.board, p->board, sizeof s.board);
    memcpy(s.piece_count, p->piece_count, sizeof s.piece_count);
    memcpy(s.material, p->material, sizeof s.material);
    s.pst_opening = p->pst_opening;
    s.pst_endgame = p->pst_endgame;
    return s;
}

// Names the first field in which two snapshots differ ("" when equal).
inline std::string snapshot_difference(const Snapshot& a, const Snapshot& b) {
    if (memcmp(a.pieces, b.pieces, sizeof a.pieces) != 0) return "pieces";
    if (a.empty != b.empty) return "empty";
    if (a.by_file != b.by_file || a.by_antidiagonal != b.by_antidiagonal || a.by_diagonal != b.by_diagonal)
        return "rotated boards";
    if (a.key != b.key) return "key";
    if (a.ply != b.ply || a.side != b.side || a.xside != b.xside) return "ply/side";
    if (a.ep_square != b.ep_square) return "ep_square";
    if (a.castling != b.castling) return "castling";
    if (a.in_check != b.in_check) return "in_check";
    if (a.fifty != b.fifty) return "fifty";
    if (memcmp(a.board, b.board, sizeof a.board) != 0) return "board";
    if (memcmp(a.piece_count, b.piece_count, sizeof a.piece_count) != 0 ||
        memcmp(a.material, b.material, sizeof a.material) != 0)
        return "counts/material";
    if (a.pst_opening != b.pst_opening || a.pst_endgame != b.pst_endgame) return "pst sums";
    return "";
}

// Rebuilds the position from its mailbox, side, rights and en-passant square
// and names the first derived field that differs from the incremental one.
inline std::string scratch_difference(const Position* p) {
    static thread_local PositionPtr fresh(position_new());
    position_clear(fresh.get());
    for (Square s = 0; s < 64; ++s)
        if (p->board[s]) position_add_piece(fresh.get(), p->board[s], s);
    fresh->side = p->side;
    fresh->xside = p->side ^ 1;
    if (p->side == BLACK) fresh->key ^= SIDE_KEY;
    fresh->ep_square = p->ep_square;
    fresh->key ^= uint64_t(p->ep_square);
    if (p->xside != (p->side ^ 1)) return "xside";
    if (memcmp(fresh->pieces, p->pieces, sizeof p->pieces) != 0) return "pieces";
    if (fresh->empty != p->empty) return "empty";
    if (fresh->occupied_by_file != p->occupied_by_file) return "occupied_by_file";
    if (fresh->occupied_by_diagonal != p->occupied_by_diagonal) return "occupied_by_diagonal";
    if (fresh->occupied_by_antidiagonal != p->occupied_by_antidiagonal) return "occupied_by_antidiagonal";
    if (fresh->key != p->key) return "key";
    if (memcmp(fresh->piece_count, p->piece_count, sizeof p->piece_count) != 0) return "piece_count";
    if (memcmp(fresh->material, p->material, sizeof p->material) != 0) return "material";
    if (fresh->pst_opening != p->pst_opening || fresh->pst_endgame != p->pst_endgame) return "pst sums";
    if (position_in_check(fresh.get()) != p->in_check) return "in_check";
    return "";
}

// One line of the perft suite file.
struct PerftCase {
    int line;
    std::string fen;
    std::vector<std::pair<int, uint64_t>> counts;  // depth, leaf nodes
};

// Shows a suite line by its FEN in test names and messages.
inline void PrintTo(const PerftCase& c, std::ostream* os) { *os << c.fen; }

// Reads a suite file of tests/moves (perft.epd unless named).
inline std::vector<PerftCase> load_perft_cases(const std::string& name = "perft.epd") {
    std::vector<PerftCase> cases;
    std::ifstream in(std::string(VANTROC_SOURCE_DIR) + "/tests/moves/" + name);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        PerftCase c{number, line.substr(0, line.find(';')), {}};
        std::istringstream fields(line.substr(line.find(';')));
        std::string field;
        while (std::getline(fields, field, ';')) {
            int depth = 0;
            unsigned long long nodes = 0;
            if (sscanf(field.c_str(), " D%d %llu", &depth, &nodes) == 2) c.counts.emplace_back(depth, nodes);
        }
        cases.push_back(c);
    }
    return cases;
}

// Leaf nodes of the legal move tree below the position.
inline uint64_t perft(Position* position, int depth) {
    if (depth == 0) return 1;
    MoveList list;
    movegen_all(position, &list);
    uint64_t nodes = 0;
    for (int k = 0; k < list.count; ++k) {
        if (!move_make(position, list.moves[k])) continue;
        nodes += perft(position, depth - 1);
        move_unmake(position);
    }
    return nodes;
}

// Whether the long checks were asked for.
inline bool long_run() {
    const char* value = getenv("VANTROC_LONG");
    return value && strcmp(value, "1") == 0;
}

}  // namespace moves_test
