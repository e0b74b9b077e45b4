// The move list of a position command: tokens, case, separators, long games
// and the errors that stop the process.
#include "moves_support.h"

namespace {

using namespace moves_test;

// Knight shuffles that bring the start position back every four plies.
std::string shuffle_game(int plies) {
    // Two four-ply shuffles, first the kingside knights and then the queenside ones. Any multiple
    // of four plies ends with all knights at home; 592 plies, for example, are 74 full cycles.
    static const char* const CYCLE[8] = {"g1f3", "g8f6", "f3g1", "f6g8", "b1c3", "b8c6", "c3b1", "c6b8"};
    std::string text;
    for (int k = 0; k < plies; ++k) {
        text += CYCLE[k % 8];
        text += ' ';
    }
    return text;
}

TEST(PlayList, Tokens) {
    struct Case {
        const char* fen;
        const char* text;
        int ply;
        int side;
    };
    // Empty and blank-only texts play nothing. Castling is written as the king's two-square move,
    // and letters may be upper or lower case, the promotion letter included.
    const Case cases[] = {
        {"startpos", "", 0, WHITE},
        {"startpos", " \t\n", 0, WHITE},
        {"startpos", "e2e4 e7e5 g1f3", 3, BLACK},
        {"startpos", "E2E4\tE7E5  \t g1F3\n", 3, BLACK},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8", 2, WHITE},
        {"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8Q", 1, BLACK},
        {"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8n\r\n", 1, BLACK},
    };
    for (const Case& c : cases) {
        // A new position for each case, so that the expected ply counts from 0.
        auto p = make_position(c.fen);
        move_play_list(p.get(), c.text);
        EXPECT_EQ(p->ply, c.ply) << c.text;
        EXPECT_EQ(p->side, c.side) << c.text;
    }
    // The capital N only names the piece: the colour comes from the side that moves.
    auto p = make_position("8/4P1k1/8/8/8/8/8/K7 w - - 0 1");
    move_play_list(p.get(), "e7e8N");
    EXPECT_EQ(p->board[E8], WHITE_KNIGHT);
    // A null list plays nothing, so the ply stays at 1 from the promotion above.
    move_play_list(p.get(), nullptr);
    EXPECT_EQ(p->ply, 1);
}

TEST(PlayList, ShuffleGameOf300Moves) {
    auto p = make_position();
    const uint64_t start_key = p->key;
    // 2 + 592 + 6 = 600 plies, which is 300 moves by each side.
    move_play_list(p.get(), ("e2e4 e7e5 " + shuffle_game(592) + "d2d4 d7d5 f1e2 f8e7 e2f1 e7f8").c_str());
    EXPECT_EQ(p->ply, 600);
    EXPECT_EQ(p->side, WHITE);
    // Knights and bishops are back home, so their key terms cancel. What remains is four pawns,
    // each XORed out of its old square and into its new one.
    EXPECT_EQ(p->key, start_key ^ PIECE_KEYS[WHITE_PAWN][E2] ^ PIECE_KEYS[WHITE_PAWN][E4] ^ PIECE_KEYS[BLACK_PAWN][E7] ^
                          PIECE_KEYS[BLACK_PAWN][E5] ^ PIECE_KEYS[WHITE_PAWN][D2] ^ PIECE_KEYS[WHITE_PAWN][D4] ^
                          PIECE_KEYS[BLACK_PAWN][D7] ^ PIECE_KEYS[BLACK_PAWN][D5]);
    // The last pawn move, d7d5, is ply 596; the four bishop moves after it make the count 4.
    EXPECT_EQ(p->fifty[600], 4);
    // All four right bits are still set, since no king or rook has moved.
    EXPECT_EQ(p->castling, 15);
    position_validate(p.get());
    std::string dump = position_dump(p.get());
    EXPECT_NE(dump.find("History: e2e4 e7e5 g1f3 g8f6 f3g1 f6g8 b1c3 "), std::string::npos);
}

// A pseudo-random legal game, played once directly and once as text.
TEST(PlayList, RandomGameMatchesDirectPlay) {
    auto direct = make_position();
    std::string text;
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    for (int ply = 0; ply < 400; ++ply) {
        MoveList list;
        // The generated list can hold moves that make refuses, so each is tried; only a successful
        // make is taken back.
        movegen_all(direct.get(), &list);
        std::vector<Move> legal;
        for (int k = 0; k < list.count; ++k)
            if (move_make(direct.get(), list.moves[k])) {
                legal.push_back(list.moves[k]);
                move_unmake(direct.get());
            }
        // Mate or stalemate ends the game before 400 plies.
        if (legal.empty()) break;
        // A linear congruential step that wraps modulo 2^64. The fixed seed gives the same game on
        // every run, and the shift by 33 drops the low bits, which vary least.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        Move m = legal[(seed >> 33) % legal.size()];
        ASSERT_EQ(move_make(direct.get(), m), 1);
        text += text_of(m) + " ";
    }
    auto played = make_position();
    move_play_list(played.get(), text.c_str());
    // Guards against a game too short for the comparison to mean much.
    EXPECT_GT(played->ply, 40);
    EXPECT_EQ(snapshot_difference(snapshot_of(played.get()), snapshot_of(direct.get())), "");
}

TEST(PlayList, LongestGameFits) {
    auto p = make_position();
    // One ply below the constant is the longest list accepted; the last case of the next test
    // plays one more and fails.
    move_play_list(p.get(), shuffle_game(POSITION_MAX_GAME_PLY - 1).c_str());
    EXPECT_EQ(p->ply, POSITION_MAX_GAME_PLY - 1);
}

TEST(PlayListDeathTest, ErrorsStopTheProcess) {
    struct Case {
        const char* fen;
        std::string text;
        const char* message;  // regular expression
    };
    // "Can not make move" answers a token that fits no available move, such as a promotion without
    // its letter. "Wrong move" answers one that fits but leaves the king in check or castles
    // across an attacked square.
    const Case cases[] = {
        {"startpos", "e2e4 e7e5 e7e5", "Can not make move \\(e7e5\\)!"},
        {"startpos", "e7e5", "Can not make move \\(e7e5\\)!"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "Can not make move \\(O-O\\)!"},
        {"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8", "Can not make move \\(e7e8\\)!"},
        {"startpos", "e2e4x", "Can not make move \\(e2e4x\\)!"},
        {"startpos", "e2e4 " + std::string(3000, 'e'), "Can not make move \\(e{900}"},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", "Wrong move:e2c3"},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1g1", "Wrong move:e1g1"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "e1e8", "Illegal position: the side not to move is in check!"},
        {"startpos", shuffle_game(POSITION_MAX_GAME_PLY),
         "Too many moves in the position command \\(at most 3071 plies\\)"},
    };
    for (const Case& c : cases) {
        // Built outside the death statement, which runs in a child process, so an exit while
        // reading the FEN cannot pass for the expected one.
        auto p = make_position(c.fen);
        // The board printed before the message goes to stdout, dropped here.
        EXPECT_EXIT(
            {
                if (!freopen("/dev/null", "w", stdout)) _exit(2);
                move_play_list(p.get(), c.text.c_str());
            },
            testing::ExitedWithCode(1), c.message)
            << c.text.substr(0, 40);
    }
}

}  // namespace
