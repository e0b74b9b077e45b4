// FEN reader: placement, side to move, castling rights and en-passant square.
// Malformed text is refused with a message; inconsistent rights and
// en-passant squares are dropped.
#include <cstdio>

#include "position.h"

int piece_from_letter(char letter) {
    switch (letter) {
        case 'P': return WHITE_PAWN;
        case 'N': return WHITE_KNIGHT;
        case 'B': return WHITE_BISHOP;
        case 'R': return WHITE_ROOK;
        case 'Q': return WHITE_QUEEN;
        case 'K': return WHITE_KING;
        case 'p': return BLACK_PAWN;
        case 'n': return BLACK_KNIGHT;
        case 'b': return BLACK_BISHOP;
        case 'r': return BLACK_ROOK;
        case 'q': return BLACK_QUEEN;
        case 'k': return BLACK_KING;
        default: return NO_PIECE;
    }
}

Square square_from_text(const char* text) { return (text[0] - 'a') + 8 * (text[1] - '1'); }

// Whether c separates FEN fields.
static bool fen_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips field separators.
static const char* fen_skip_spaces(const char* p) {
    while (fen_is_space(*p)) ++p;
    return p;
}

// Formats the message for a character that cannot stand in the placement.
static const char* fen_bad_character(char c) {
    static thread_local char message[96];
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F)
        snprintf(message, sizeof message, "Bad FEN: unexpected character '%c' in the placement\n", c);
    else
        snprintf(message, sizeof message, "Bad FEN: unexpected byte 0x%02X in the placement\n", u);
    return message;
}

// Reads the placement field up to the first separator.
static const char* fen_read_placement(Position* position, const char** cursor) {
    const char* p = *cursor;
    int rank = 7, file = 0;
    for (; *p && !fen_is_space(*p); ++p) {
        char c = *p;
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return "Bad FEN: a rank of the placement has more than eight squares\n";
        } else if (c == '/') {
            if (file != 8) return "Bad FEN: a rank of the placement does not have eight squares\n";
            if (--rank < 0) return "Bad FEN: the placement has more than eight ranks\n";
            file = 0;
        } else {
            int piece = piece_from_letter(c);
            if (piece == NO_PIECE) return fen_bad_character(c);
            if (file >= 8) return "Bad FEN: a rank of the placement has more than eight squares\n";
            position_add_piece(position, piece, rank * 8 + file);
            ++file;
        }
    }
    if (!*p) return "Bad FEN: the text ends inside the placement field\n";
    if (rank != 0 || file != 8) return "Bad FEN: the placement does not have eight ranks of eight squares\n";
    *cursor = p;
    return nullptr;
}

// Drops the castling rights whose king or rook is not on its square.
static void fen_check_castling(Position* position) {
    const int* board = position->board;
    if (board[E1] != WHITE_KING) position->castling &= ~(CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN);
    if (board[H1] != WHITE_ROOK) position->castling &= ~CASTLE_WHITE_KING;
    if (board[A1] != WHITE_ROOK) position->castling &= ~CASTLE_WHITE_QUEEN;
    if (board[E8] != BLACK_KING) position->castling &= ~(CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN);
    if (board[H8] != BLACK_ROOK) position->castling &= ~CASTLE_BLACK_KING;
    if (board[A8] != BLACK_ROOK) position->castling &= ~CASTLE_BLACK_QUEEN;
}

// Whether an en-passant target fits the placement: the right rank for the
// side to move, empty, with the enemy pawn that just passed it in front.
static bool fen_ep_consistent(const Position* position, Square ep) {
    if (position->side == WHITE)
        return square_rank(ep) == 5 && position->board[ep] == NO_PIECE && position->board[ep - 8] == BLACK_PAWN;
    return square_rank(ep) == 2 && position->board[ep] == NO_PIECE && position->board[ep + 8] == WHITE_PAWN;
}

const char* position_set_fen(Position* position, const char* text) {
    // 1-2. Clear, skip leading separators.
    position_clear(position);
    const char* p = fen_skip_spaces(text);

    // 3. Placement.
    if (const char* error = fen_read_placement(position, &p)) return error;
    if (bitboard_count(position->kings[WHITE]) != 1 || bitboard_count(position->kings[BLACK]) != 1)
        return "Bad FEN: each side must have exactly one king\n";
    if ((position->pawns[WHITE] | position->pawns[BLACK]) & (RANK_MASK[0] | RANK_MASK[7]))
        return "Bad FEN: a pawn stands on the first or last rank\n";

    // 4. Side to move.
    p = fen_skip_spaces(p);
    if (!*p) return "Bad FEN: the text ends before the side to move\n";
    if (*p == 'b') {
        position->side = BLACK;
        position->xside = WHITE;
        position->key ^= SIDE_KEY;
    }
    ++p;
    if (!*p) return "Bad FEN: the text ends after the side to move\n";

    // 5. Castling rights, up to the next separator.
    p = fen_skip_spaces(p);
    if (!*p) return "Bad FEN: the text ends before the castling field\n";
    for (; *p && !fen_is_space(*p); ++p) {
        if (*p == 'K') position->castling |= CASTLE_WHITE_KING;
        else if (*p == 'Q') position->castling |= CASTLE_WHITE_QUEEN;
        else if (*p == 'k') position->castling |= CASTLE_BLACK_KING;
        else if (*p == 'q') position->castling |= CASTLE_BLACK_QUEEN;
    }
    if (!*p) return "Bad FEN: the text ends inside the castling field\n";
    fen_check_castling(position);

    // 6. En-passant square; nothing further is read.
    p = fen_skip_spaces(p);
    if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8') {
        Square ep = square_from_text(p);
        if (fen_ep_consistent(position, ep)) {
            position->ep_square = ep;
            position->key ^= uint64_t(ep);
        }
    }

    // 7-8. Check flag of the side to move.
    position->in_check = position_in_check(position);
    return nullptr;
}
