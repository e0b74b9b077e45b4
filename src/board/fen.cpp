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

// Whether c ends a field: a separator or the end of the text.
static bool fen_ends_field(char c) { return c == '\0' || fen_is_space(c); }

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
    else snprintf(message, sizeof message, "Bad FEN: unexpected byte 0x%02X in the placement\n", u);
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

// The rook a castling letter names, or -1 when it names none: K and Q (k and
// q) the outermost rook of the colour on its first rank on the king's side
// or the queen's side, a file letter the rook on that file. The king must
// stand on the same rank, the rook on one side of it.
static Square fen_castling_rook(const Position* position, char letter, int* index) {
    const int colour = letter >= 'a' ? BLACK : WHITE;
    const char upper = colour == BLACK ? char(letter - 'a' + 'A') : letter;
    const int rank = colour == WHITE ? 0 : 7;
    const Square king = bitboard_first(position->kings[colour]);
    if (square_rank(king) != rank) return -1;
    const int king_file = square_file(king);
    const Bitboard rooks = position->rooks[colour] & RANK_MASK[rank];
    if (upper == 'K' || upper == 'Q') {
        const bool queen_side = upper == 'Q';
        const Bitboard side = queen_side ? rooks & (square_bit(king) - 1) : rooks & ~(square_bit(king) * 2 - 1);
        if (!side) return -1;
        *index = castle_index(colour, queen_side);
        return queen_side ? bitboard_first(side) : bitboard_last(side);
    }
    if (upper < 'A' || upper > 'H' || upper - 'A' == king_file) return -1;
    const Square rook = rank * 8 + (upper - 'A');
    if (!(rooks & square_bit(rook))) return -1;
    *index = castle_index(colour, upper - 'A' < king_file);
    return rook;
}

// Whether an en-passant target fits the placement: the right rank for the
// side to move, the enemy pawn that just passed it in front, and both the
// target and the square that pawn came from empty.
static bool fen_ep_consistent(const Position* position, Square ep) {
    const int* board = position->board;
    if (position->side == WHITE)
        return square_rank(ep) == 5 && board[ep] == NO_PIECE && board[ep + 8] == NO_PIECE &&
               board[ep - 8] == BLACK_PAWN;
    return square_rank(ep) == 2 && board[ep] == NO_PIECE && board[ep - 8] == NO_PIECE && board[ep + 8] == WHITE_PAWN;
}

// Refuses a material that no game can reach. Each side has at most 8 pawns,
// and every piece beyond the starting set (1 queen, 2 rooks, 2 bishops, 2
// knights) is a promoted pawn, so the extras never exceed the missing pawns.
// This also bounds the pseudo-legal moves of any accepted position (see
// MOVELIST_CAPACITY).
static const char* fen_check_material(const Position* position) {
    static const int START_COUNT[6] = {8, 2, 2, 2, 1, 1};  // pawn .. king, by type - 1
    for (int colour = WHITE; colour <= BLACK; ++colour) {
        int pawns = bitboard_count(position->pieces[WHITE_PAWN + colour]);
        int total = bitboard_count(position->pieces[colour]);
        if (total > 16) return "Bad FEN: a side has more than 16 pieces\n";
        if (pawns > 8) return "Bad FEN: a side has more than 8 pawns\n";
        int extras = 0;
        for (int type = KNIGHT; type <= QUEEN; ++type) {
            int count = bitboard_count(position->pieces[type * 2 + colour]);
            if (count > START_COUNT[type - 1]) extras += count - START_COUNT[type - 1];
        }
        if (extras > 8 - pawns) return "Bad FEN: a side has more promoted pieces than missing pawns\n";
    }
    return nullptr;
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
    if (const char* error = fen_check_material(position)) return error;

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
    // KQkq, Shredder's file letters and X-FEN's inner-rook letters; a letter
    // that names no rook beside its king on their first rank is passed over,
    // and of two letters for one right the later counts.
    Square rooks[4] = {-1, -1, -1, -1};
    for (; *p && !fen_is_space(*p); ++p) {
        int index = 0;
        const Square rook = fen_castling_rook(position, *p, &index);
        if (rook >= 0) rooks[index] = rook;
    }
    if (!*p) return "Bad FEN: the text ends inside the castling field\n";
    for (int r = 0; r < 4; ++r)
        if (rooks[r] >= 0) position_set_castling(position, r, bitboard_first(position->kings[r >> 1]), rooks[r]);

    // 6. En-passant square: "-" or a square name; nothing further is read.
    p = fen_skip_spaces(p);
    if (!*p) return "Bad FEN: the text ends before the en-passant field\n";
    bool is_square = p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8';
    if (p[0] == '-' ? !fen_ends_field(p[1]) : !(is_square && fen_ends_field(p[2])))
        return "Bad FEN: the en-passant field is neither - nor a square\n";
    if (is_square) {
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

void position_to_fen(const Position* position, int fullmove, char* out) {
    char* p = out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            int piece = position->board[rank * 8 + file];
            if (piece == NO_PIECE) {
                ++empty;
                continue;
            }
            if (empty) *p++ = char('0' + empty);
            empty = 0;
            *p++ = PIECE_LETTERS[piece];
        }
        if (empty) *p++ = char('0' + empty);
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = position->side == WHITE ? 'w' : 'b';
    *p++ = ' ';
    // K, Q, k, q for the outermost rook on that side of the king (every
    // standard position's), the rook's file letter for an inner one (X-FEN).
    static const char CASTLING_LETTERS[] = "KQkq";
    for (int i = 0; i < 4; ++i) {
        if (!(position->castling & (1 << i))) continue;
        const Square rook = Square(position->castling_rook[i]);
        const int colour = i >> 1;
        const Bitboard rooks =
            position->pieces[colour == WHITE ? WHITE_ROOK : BLACK_ROOK] & (Bitboard(0xFF) << (56 * colour));
        const Bitboard beyond = (i & 1) ? rooks & ((Bitboard(1) << rook) - 1) : rooks & ~((Bitboard(2) << rook) - 1);
        *p++ = beyond ? char((colour == WHITE ? 'A' : 'a') + square_file(rook)) : CASTLING_LETTERS[i];
    }
    if (!position->castling) *p++ = '-';
    *p++ = ' ';
    if (position->ep_square) {
        *p++ = char('a' + square_file(position->ep_square));
        *p++ = char('1' + square_rank(position->ep_square));
    } else *p++ = '-';
    snprintf(p, POSITION_FEN_SIZE - size_t(p - out), " %d %d", position->fifty[position->ply], fullmove);
}
