// Castling with the rook on any file: make and unmake for every way the king
// and rook squares can meet, blocked and attacked squares, the move text in
// both notations and the move list of a position command.
#include "moves_support.h"

namespace {

using namespace moves_test;

// Writes castling as the king taking its rook while it lives.
struct Chess960Text {
    Chess960Text() { move_text_set_chess960(true); }
    ~Chess960Text() { move_text_set_chess960(false); }
};

// The placement of a rank as FEN text.
std::string rank_text(const Position* p, int rank) {
    std::string text;
    int gap = 0;
    for (int file = 0; file < 8; ++file) {
        int c = p->board[rank * 8 + file];
        if (!c) {
            ++gap;
            continue;
        }
        if (gap) text += char('0' + gap);
        gap = 0;
        text += PIECE_LETTERS[c];
    }
    if (gap) text += char('0' + gap);
    return text;
}

struct CastleCase {
    const char* name;
    const char* fen;
    const char* move;   // the king taking its rook
    int result;         // 1 made, 0 refused, -1 not generated
    const char* after;  // the castling side's first rank after a made castling
};

TEST(Chess960, CastlingMakesAndUnmakesExactly) {
    Chess960Text notation;
    const CastleCase cases[] = {
        {"the king stays", "4k3/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HB - 0 1", "g1h1", 1, "1R3RK1"},
        {"the king lands on the rook's square", "4k3/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GB - 0 1", "e1g1", 1,
         "1R3RK1"},
        {"the rook lands on the king's square", "4k3/pppppppp/8/8/8/8/PPPPPPPP/R4K1R w HA - 0 1", "f1h1", 1, "R4RK1"},
        {"king and rook swap squares", "4k3/pppppppp/8/8/8/8/PPPPPPPP/2RK3R w HC - 0 1", "d1c1", 1, "2KR3R"},
        {"queen side from b1", "4k3/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HA - 0 1", "b1a1", 1, "2KR3R"},
        {"king side from b1 past its rook", "4k3/pppppppp/8/8/8/8/PPPPPPPP/1KR5 w C - 0 1", "b1c1", 1, "5RK1"},
        {"a piece on the king's path", "4k3/pppppppp/8/8/8/8/PPPPPPPP/1KR1N3 w C - 0 1", "b1c1", -1, nullptr},
        {"a piece on the rook's path only", "4k3/pppppppp/8/8/8/8/PPPPPPPP/RN3K2 w A - 0 1", "f1a1", -1, nullptr},
        {"the other rook on the destination", "4k3/pppppppp/8/8/8/8/PPPPPPPP/5RKR w HF - 0 1", "g1h1", -1, nullptr},
        {"the king crosses an attacked square", "k3r3/pppp1ppp/8/8/8/8/PPPP1PPP/1KR5 w C - 0 1", "b1c1", 0, nullptr},
        {"only the rook crosses an attacked square", "kr6/p1pppppp/8/8/8/8/P1PPPPPP/R4K2 w A - 0 1", "f1a1", 1, "2KR4"},
        {"the destination is attacked", "k1r5/pp1ppppp/8/8/8/8/PP1PPPPP/RK6 w A - 0 1", "b1a1", 0, nullptr},
        {"the rook leaves a line open onto the king", "7k/pppppppp/8/8/8/8/PPPPPPPP/rRK5 w B - 0 1", "c1b1", 0,
         nullptr},
        {"castling out of check", "k3r3/pppp1ppp/8/8/8/8/PPPP1PPP/1R2K1R1 w GB - 0 1", "e1g1", 0, nullptr},
        {"black, with other back ranks than White's", "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 b GBga - 0 1", "b8g8", 1,
         "r4rk1"},
        {"black queen side, the king stays", "1rk3r1/pppppppp/8/8/8/8/PPPPPPPP/4K3 b gb - 0 1", "c8b8", 1, "2kr2r1"},
    };
    for (const CastleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = make_position(c.fen);
        const Move m = find_move(p.get(), c.move);
        if (c.result < 0) {
            EXPECT_EQ(m, MOVE_NULL);
            continue;
        }
        ASSERT_NE(m, MOVE_NULL);
        EXPECT_TRUE(move_is_castling(m));
        EXPECT_TRUE(move_is_pseudo_legal(p.get(), m));
        const Snapshot before = snapshot_of(p.get());
        const int us = p->side;
        ASSERT_EQ(move_make(p.get(), m), c.result);
        if (c.result == 1) {
            EXPECT_EQ(rank_text(p.get(), us == WHITE ? 0 : 7), c.after);
            EXPECT_EQ(p->castling & (3 << (2 * us)), 0);
            EXPECT_EQ(scratch_difference(p.get()), "");
            EXPECT_EQ(move_unmake(p.get()), m);
        }
        EXPECT_EQ(snapshot_difference(snapshot_of(p.get()), before), "");
    }
}

// A castling is written as the king's two-file move only where that names
// it alone; Chess960 notation always has the king take its rook.
TEST(Chess960, CastlingTextInBothNotations) {
    struct Case {
        const char* fen;
        Square king, rook;
        const char* standard;
        const char* chess960;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", E1, H1, "e1g1", "e1h1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", E1, A1, "e1c1", "e1a1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", E8, A8, "e8c8", "e8a8"},
        {"4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", E1, G1, "e1g1", "e1g1"},
        {"4k3/8/8/8/8/8/8/R4K1R w HA - 0 1", F1, H1, "f1h1", "f1h1"},
        {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", B1, A1, "b1a1", "b1a1"},
        {"4k3/8/8/8/8/8/8/1K3R2 w F - 0 1", B1, F1, "b1f1", "b1f1"},
    };
    for (const Case& c : cases) {
        const Move m = move_new(c.king, c.rook, MOVE_CASTLING);
        EXPECT_EQ(text_of(m), c.standard);
        auto p = make_position(c.fen);
        EXPECT_EQ(find_move(p.get(), c.standard), m) << c.fen;
        Chess960Text notation;
        EXPECT_EQ(text_of(m), c.chess960);
        EXPECT_EQ(find_move(p.get(), c.chess960), m) << c.fen;
    }
}

// The position command reads the notation of the mode, and in Chess960 also
// the king's move to its castling square where no other move has that text.
TEST(Chess960, PositionMovesReadEitherNotation) {
    struct Case {
        bool chess960;
        const char* fen;
        const char* moves;
        const char* white_rank;
        const char* black_rank;
    } cases[] = {
        {true, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1h1 e8a8", "R4RK1", "2kr3r"},
        {true, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1g1 e8c8", "R4RK1", "2kr3r"},
        {true, "nrk2rbb/pppppppp/8/8/8/8/PPPPPPPP/NRK2RBB w FBfb - 0 1", "c1b1 c8b8", "N1KR1RBB", "n1kr1rbb"},
        {true, "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "e1b1 e8g8", "2KR2R1", "1r3rk1"},
        {true, "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "e1c1 e8g8", "2KR2R1", "1r3rk1"},
        {false, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1g1 e8c8", "R4RK1", "2kr3r"},
        {false, "nrk2rbb/pppppppp/8/8/8/8/PPPPPPPP/NRK2RBB w FBfb - 0 1", "c1b1 c8b8", "N1KR1RBB", "n1kr1rbb"},
        {false, "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "e1c1 e8g8", "2KR2R1", "1r3rk1"},
    };
    for (const Case& c : cases) {
        move_text_set_chess960(c.chess960);
        auto p = make_position(c.fen);
        move_play_list(p.get(), c.moves);
        EXPECT_EQ(rank_text(p.get(), 0), c.white_rank) << c.fen << " " << c.moves;
        EXPECT_EQ(rank_text(p.get(), 7), c.black_rank) << c.fen << " " << c.moves;
        move_text_set_chess960(false);
    }
}

}  // namespace
