// Fixed-square patterns: bishops trapped on the rim by an enemy pawn, bishops
// shut in behind their own centre pawn, rooks shut in by their own king.
#include "eval.h"

// A bishop trapped on a7/h7 (or b8/g8) loses about its whole value for play.
static constexpr int32_t TRAPPED_BISHOP = 100;
// One trapped a rank further out can still escape at a cost.
static constexpr int32_t TRAPPED_BISHOP_SIXTH = 50;
// An undeveloped bishop behind a blocked centre pawn, opening only.
static constexpr int32_t BLOCKED_BISHOP = 50;
// A rook walled in by its own uncastled king, opening only.
static constexpr int32_t TRAPPED_ROOK = 50;

// The squares a bishop or king must stand on for any pattern of its side to
// apply; most positions have none there, and the board is then not read.
static constexpr Bitboard WHITE_BISHOP_SQUARES = square_bit(A7) | square_bit(B8) | square_bit(H7) | square_bit(G8) |
                                                 square_bit(A6) | square_bit(H6) | square_bit(C1) | square_bit(F1);
static constexpr Bitboard BLACK_BISHOP_SQUARES = square_bit(A2) | square_bit(B1) | square_bit(H2) | square_bit(G1) |
                                                 square_bit(A3) | square_bit(H3) | square_bit(C8) | square_bit(F8);
static constexpr Bitboard WHITE_KING_SQUARES = square_bit(B1) | square_bit(C1) | square_bit(F1) | square_bit(G1);
static constexpr Bitboard BLACK_KING_SQUARES = square_bit(B8) | square_bit(C8) | square_bit(F8) | square_bit(G8);

// Adds the corrections for trapped and blocked bishops and shut-in rooks, from White's view.
void eval_patterns(const Position* position, int32_t& opening, int32_t& endgame) {
    const int32_t* board = position->board;
    int32_t rim = 0, blocked = 0;

    if (position->pieces[WHITE_BISHOP] & WHITE_BISHOP_SQUARES) {
        // Bishops that took a rim pawn and are cut off by the pawn beside it.
        rim -= TRAPPED_BISHOP * ((board[A7] == WHITE_BISHOP && board[B6] == BLACK_PAWN) ||
                                 (board[B8] == WHITE_BISHOP && board[C7] == BLACK_PAWN));
        rim -= TRAPPED_BISHOP * ((board[H7] == WHITE_BISHOP && board[G6] == BLACK_PAWN) ||
                                 (board[G8] == WHITE_BISHOP && board[F7] == BLACK_PAWN));
        rim -= TRAPPED_BISHOP_SIXTH * (board[A6] == WHITE_BISHOP && board[B5] == BLACK_PAWN);
        rim -= TRAPPED_BISHOP_SIXTH * (board[H6] == WHITE_BISHOP && board[G5] == BLACK_PAWN);
        // Bishops behind an unmoved centre pawn that cannot advance.
        blocked -= BLOCKED_BISHOP * (board[D2] == WHITE_PAWN && board[D3] != NO_PIECE && board[C1] == WHITE_BISHOP);
        blocked -= BLOCKED_BISHOP * (board[E2] == WHITE_PAWN && board[E3] != NO_PIECE && board[F1] == WHITE_BISHOP);
    }
    if (position->pieces[BLACK_BISHOP] & BLACK_BISHOP_SQUARES) {
        rim += TRAPPED_BISHOP * ((board[A2] == BLACK_BISHOP && board[B3] == WHITE_PAWN) ||
                                 (board[B1] == BLACK_BISHOP && board[C2] == WHITE_PAWN));
        rim += TRAPPED_BISHOP * ((board[H2] == BLACK_BISHOP && board[G3] == WHITE_PAWN) ||
                                 (board[G1] == BLACK_BISHOP && board[F2] == WHITE_PAWN));
        rim += TRAPPED_BISHOP_SIXTH * (board[A3] == BLACK_BISHOP && board[B4] == WHITE_PAWN);
        rim += TRAPPED_BISHOP_SIXTH * (board[H3] == BLACK_BISHOP && board[G4] == WHITE_PAWN);
        blocked += BLOCKED_BISHOP * (board[D7] == BLACK_PAWN && board[D6] != NO_PIECE && board[C8] == BLACK_BISHOP);
        blocked += BLOCKED_BISHOP * (board[E7] == BLACK_PAWN && board[E6] != NO_PIECE && board[F8] == BLACK_BISHOP);
    }

    // Rooks in the corner behind a king that walked over without castling.
    if (position->pieces[WHITE_KING] & WHITE_KING_SQUARES) {
        blocked -= TRAPPED_ROOK * ((board[C1] == WHITE_KING || board[B1] == WHITE_KING) &&
                                   (board[A1] == WHITE_ROOK || board[A2] == WHITE_ROOK || board[B1] == WHITE_ROOK));
        blocked -= TRAPPED_ROOK * ((board[F1] == WHITE_KING || board[G1] == WHITE_KING) &&
                                   (board[H1] == WHITE_ROOK || board[H2] == WHITE_ROOK || board[G1] == WHITE_ROOK));
    }
    if (position->pieces[BLACK_KING] & BLACK_KING_SQUARES) {
        blocked += TRAPPED_ROOK * ((board[C8] == BLACK_KING || board[B8] == BLACK_KING) &&
                                   (board[A8] == BLACK_ROOK || board[A7] == BLACK_ROOK || board[B8] == BLACK_ROOK));
        blocked += TRAPPED_ROOK * ((board[F8] == BLACK_KING || board[G8] == BLACK_KING) &&
                                   (board[H8] == BLACK_ROOK || board[H7] == BLACK_ROOK || board[G8] == BLACK_ROOK));
    }

    opening += rim + blocked;
    endgame += rim;
}
