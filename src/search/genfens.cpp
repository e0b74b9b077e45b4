// Opening positions for distributed testing frameworks (genfens): random
// legal plies from the start position or a book line, kept when they are new,
// leave the side to move a legal move, and a short search finds them level.
#include "genfens.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "move.h"
#include "output.h"
#include "search.h"

namespace {

// Depth of the screening search, and the largest score (centipawns, either
// side) it may give a kept position.
constexpr uint32_t GENFENS_DEPTH = 6;
constexpr int GENFENS_MARGIN = 150;
// Random plies from the start position (8 or 9) and from a book line (2 or 3).
constexpr int GENFENS_START_PLIES = 8;
constexpr int GENFENS_BOOK_PLIES = 2;
// Table size of the screening searches, MiB.
constexpr int GENFENS_HASH_MIB = 8;
// Candidates tried per position asked for before giving up.
constexpr int GENFENS_TRIES = 200;

// One line of the book: its FEN text and the fullmove number it names (1
// when it names none).
struct GenfensStart {
    std::string fen;
    int fullmove;
};

// The next number of a splitmix64 sequence.
uint64_t genfens_random(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Output sink that drops the screening searches' lines.
void genfens_silent(const char*, size_t) {}

// Whether the text is a whole decimal number.
bool genfens_is_number(const std::string& text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Reads every line of the book that holds a position (EPD or FEN; other
// lines are skipped) into starts; returns null or a message.
const char* genfens_read_book(const char* path, Position* position, std::vector<GenfensStart>* starts) {
    static thread_local char message[512];
    std::ifstream file(path);
    if (!file) {
        snprintf(message, sizeof message, "genfens: cannot open the book %s\n", path);
        return message;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (position_set_fen(position, line.c_str())) continue;
        std::istringstream fields(line);
        std::string field[6];
        for (std::string& f : field) fields >> f;
        int fullmove = genfens_is_number(field[4]) && genfens_is_number(field[5]) ? atoi(field[5].c_str()) : 1;
        starts->push_back({line, fullmove > 0 ? fullmove : 1});
    }
    if (starts->empty()) {
        snprintf(message, sizeof message, "genfens: the book %s holds no position\n", path);
        return message;
    }
    return nullptr;
}

// The legal moves of the position, into moves; returns their number.
int genfens_legal_moves(Position* position, Move* moves) {
    MoveList list;
    movegen_all(position, &list);
    int count = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!move_make(position, list.moves[i])) continue;
        move_unmake(position);
        moves[count++] = list.moves[i];
    }
    return count;
}

}  // namespace

const char* search_genfens_parse(const char* command, GenfensRequest* request) {
    static std::string book;
    std::istringstream words(command);
    std::string word, count;
    words >> word >> count;
    if (word != "genfens") return "genfens: the command must start with genfens\n";
    if (!genfens_is_number(count) || atoll(count.c_str()) < 1 || atoll(count.c_str()) > 1000000)
        return "genfens: the count must be a number from 1 to 1000000\n";
    request->count = atoi(count.c_str());
    request->seed = 0;
    request->book = nullptr;
    while (words >> word) {
        std::string value;
        if (word == "seed") {
            if (!(words >> value) || !genfens_is_number(value)) return "genfens: seed needs a whole number\n";
            request->seed = strtoull(value.c_str(), nullptr, 10);
        } else if (word == "book") {
            if (!(words >> value)) return "genfens: book needs a file or None\n";
            book = value;
            request->book = strcasecmp(value.c_str(), "none") ? book.c_str() : nullptr;
        }
    }
    return nullptr;
}

int search_genfens(const GenfensRequest* request) {
    Position* position = position_new();
    std::vector<GenfensStart> starts;
    if (request->book) {
        if (const char* error = genfens_read_book(request->book, position, &starts)) {
            fputs(error, stderr);
            position_free(position);
            return 1;
        }
    }
    HashTable* table = hash_new(GENFENS_HASH_MIB);
    SearchShared* shared = search_shared_new(table);
    Search* search = new Search();
    SearchThread* main = search_thread(shared, 0);
    std::unordered_set<uint64_t> seen;
    uint64_t state = request->seed;
    int status = 0;
    long long tries = 0;
    Move moves[MOVELIST_CAPACITY];
    const OutputSink sink = output_sink;
    for (int made = 0; made < request->count;) {
        if (++tries > (long long)request->count * GENFENS_TRIES) {
            fprintf(stderr, "genfens: only %d distinct balanced positions found in %lld tries\n", made, tries - 1);
            status = 1;
            break;
        }
        // 1. A start and a few random legal plies from it.
        int fullmove = 1, plies;
        if (starts.empty()) {
            position_set_start(position);
            plies = GENFENS_START_PLIES + int(genfens_random(&state) % 2);
        } else {
            const GenfensStart& start = starts[genfens_random(&state) % starts.size()];
            position_set_fen(position, start.fen.c_str());
            fullmove = start.fullmove;
            plies = GENFENS_BOOK_PLIES + int(genfens_random(&state) % 2);
        }
        int count = 1;
        for (int ply = 0; ply < plies && count; ++ply) {
            count = genfens_legal_moves(position, moves);
            if (!count) break;
            move_make(position, moves[genfens_random(&state) % unsigned(count)]);
            if (position->side == WHITE) ++fullmove;
        }
        // 2. A position that is new and leaves a legal move...
        if (!count || !genfens_legal_moves(position, moves) || seen.count(position->key)) continue;
        // 3. ...and that a short search from a fresh table finds level.
        hash_resize(table, GENFENS_HASH_MIB);
        search_limits_reset(search, shared);
        search_limits_set_depth(search, GENFENS_DEPTH);
        shared->stop.store(0);
        output_sink = genfens_silent;
        search_run(main, search, position);
        output_sink = sink;
        int score = main->root.moves[0].score;
        if (score > GENFENS_MARGIN || score < -GENFENS_MARGIN) continue;
        seen.insert(position->key);
        char fen[POSITION_FEN_SIZE];
        position_to_fen(position, fullmove, fen);
        output_printf("info string genfens %s\n", fen);
        ++made;
    }
    delete search;
    search_shared_free(shared);
    hash_free(table);
    position_free(position);
    return status;
}
