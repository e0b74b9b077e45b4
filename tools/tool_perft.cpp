// perft and perft-suite: the leaf counts of the legal move tree (move_perft),
// per root move or checked against a file of expected counts.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "move.h"
#include "tool.h"

namespace {

// Counts leaves of the legal move tree in two ways: for one position, split by root move with
// timing, or for a file of positions whose expected counts are compared with the result. Both
// commands check their numeric arguments first, then load one Position through the same FEN and
// legality check and reuse it for all counting. The suite hands each line that is neither blank
// nor a # comment to a line parser, which adds to shared pass and fail tallies. A wrong count lets
// the run go on, while a malformed line ends it; both give exit status 1.
constexpr int PERFT_MAX_DEPTH = 32;

// Parses a whole decimal number in lo..hi; false when the text is anything else.
bool perft_parse_int(const char* text, long lo, long hi, long* value) {
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    // Text left after the digits, as in "12x", fails the *end test. A number too big for long is
    // clamped by strtol to the limit of long and so falls outside lo..hi.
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
    // Without a semicolon, substr takes the whole line, so this is valid before the npos test
    // below.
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
        // The value size() + 1 ends the loop. A line ending in ';' gives at == size() instead,
        // which yields one empty field that is skipped.
        at = next == std::string::npos ? line.size() + 1 : next + 1;
        if (field.empty()) continue;
        int depth = 0;
        unsigned long long expected = 0;
        int consumed = 0;
        // %n is not counted in sscanf's result, so 2 means both numbers were read. Comparing
        // consumed with the length rejects trailing text: "D1 20x" stops at 5 of 6 characters.
        if (sscanf(field.c_str(), "D%d %llu%n", &depth, &expected, &consumed) != 2 || consumed != int(field.size()) ||
            depth < 1 || depth > PERFT_MAX_DEPTH) {
            fprintf(stderr, "%sbad depth field \"%s\"\n", where, field.c_str());
            return false;
        }
        // Tested after the syntax check, so a malformed field is an error even beyond max_depth.
        // Skipped depths count as neither passed nor failed.
        if (depth > max_depth) continue;
        uint64_t nodes = move_perft(position, depth);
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
            // The lists can hold moves that move_make refuses; those are skipped without
            // move_unmake, which must only follow a successful make.
            if (!move_make(position, m)) continue;
            // At depth 1 the root move is itself the leaf.
            uint64_t nodes = depth == 1 ? 1 : move_perft(position, int(depth) - 1);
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
    // Starting ch at 0 enters the loop, and testing EOF only after the line is handled keeps a
    // last line that has no newline.
    for (int ch = 0; ok && ch != EOF;) {
        line.clear();
        while ((ch = fgetc(file)) != EOF && ch != '\n') line += char(ch);
        // Counted before blank and comment lines are skipped, so reported numbers match the file.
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
