// Reading the engine's search output: the exact form of each info and
// bestmove line, the order of a whole search's lines, and move legality
// checked by replaying the moves on the engine's own board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine_process.h"

enum class SearchLineKind { DEPTH, PV, TIME, CURRMOVE, BESTMOVE, NO_MOVE };

struct SearchLine {
    SearchLineKind kind = SearchLineKind::DEPTH;
    int depth = 0;                   // DEPTH and PV
    int multipv = 0;                 // PV: 0 when the line has no multipv field
    int score = 0;                   // PV and NO_MOVE: centipawns, or N of "mate N"
    bool mate = false;               // PV and NO_MOVE: the score is "mate N"
    bool scored = true;              // PV: the line has a score (none where it is no evaluation)
    int seldepth = 0;                // PV
    std::string bound;               // PV: "", "lowerbound" or "upperbound"
    uint64_t nodes = 0;              // PV and TIME
    uint64_t time = 0;               // PV and TIME: milliseconds since the search started
    int hashfull = 0;                // PV and TIME
    int number = 0;                  // CURRMOVE
    std::vector<std::string> moves;  // PV: root move then continuation; CURRMOVE, BESTMOVE: one move
};

// Parses one line of search output; nothing when it is not exactly one of the
// engine's info or bestmove forms.
std::optional<SearchLine> parse_search_line(const std::string& line);

// The first move of `moves` that is not legal in turn from the position (the
// text of a position command after its word: "startpos" or "fen <fields>",
// either followed by "moves ..."), or an empty string when all are legal.
std::string first_illegal_move(const std::string& position, const std::vector<std::string>& moves);

// The number of moves of the line after which it goes on from a position
// that repeats one earlier in the line or in the game (0: none), played in
// turn from the position (a position command's text).
int line_moves_through_repetition(const std::string& position, const std::vector<std::string>& moves);

// How many moves of the line give check, played in turn from the position
// (a position command's text); the count stops at the first illegal move.
int checks_in_line(const std::string& position, const std::vector<std::string>& moves);

// The legal moves of the position (a position command's text) in generation order.
std::vector<std::string> legal_moves(const std::string& position);

// Whether the moves, played in turn from the position (a position command's
// text), are legal and end in checkmate.
bool ends_in_mate(const std::string& position, const std::vector<std::string>& moves);

// Number of legal moves in the position (a position command's text).
int legal_move_count(const std::string& position);

// What one search printed, as read by check_search_output.
struct SearchSummary {
    int depth_lines = 0;
    int time_lines = 0;
    int pv_lines = 0;
    int currmove_lines = 0;
    uint64_t max_nodes = 0;
    uint64_t max_pv_time = 0;  // milliseconds
    std::string bestmove;
    std::string ponder;         // the reply after "ponder" on the bestmove line, or empty
    std::string last_pv_move;   // root move of the last line numbered 1 (or unnumbered)
    std::string last_pv_reply;  // and the move after it, or empty
    int last_pv_score = 0;      // and its score
    bool last_pv_mate = false;  // and whether that is "mate N"
    int mate_lines = 0;         // pv lines with a "mate N" score
};

// Checks the lines of one search, from after go up to and including bestmove:
// every line well formed, iterations announced and closed in order, pv lines
// grouped and numbered 1..pv_count (no number when pv_count is 1; a group of
// the first iteration may hold fewer, its other moves not searched yet),
// seldepth never below depth, time and node counts never decreasing, bound
// scores only in the last group of an iteration, every pv and the bestmove
// legal in `position`, every "score mate N" line ending in checkmate with N
// its length in moves (negative when the side to move is mated), a
// centipawn score (exact or a bound) within the evaluation's range, and no line going on past a position that
// repeats one of the line or of the game. Failures are reported through gtest.
SearchSummary check_search_output(const std::vector<std::string>& lines, const std::string& position, size_t pv_count);

// The node count of the last info time line (0 when there is none).
uint64_t last_time_nodes(const std::vector<std::string>& lines);

// Sets the position, sends the go line and returns every line up to and
// including bestmove.
std::vector<std::string> run_go(EngineProcess& engine, const std::string& position, const std::string& go);

// Ends the engine with quit and expects a clean exit with nothing on standard error.
void quit_cleanly(EngineProcess& engine);
