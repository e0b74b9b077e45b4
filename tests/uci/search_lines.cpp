// The forms of the search output lines, the order of one search's lines and
// move legality on the engine's own board.
#include "search_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "eval.h"
#include "move.h"

namespace {

// Splits the text at single spaces; nothing when two spaces meet or the text
// begins or ends with one.
std::optional<std::vector<std::string>> split_words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (word.empty()) return std::nullopt;
        words.push_back(word);
        if (end == std::string::npos) return words;
        start = end + 1;
    }
}

// Whether the word is a whole unsigned decimal number.
bool is_unsigned(const std::string& word) {
    if (word.empty() || word.size() > 19) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whether the word is a decimal number, possibly negative.
bool is_signed(const std::string& word) {
    return word.size() > 1 && word[0] == '-' ? is_unsigned(word.substr(1)) : is_unsigned(word);
}

// Whether the word is a move in long algebraic notation.
bool is_move_text(const std::string& word) {
    if (word.size() != 4 && word.size() != 5) return false;
    if (word[0] < 'a' || word[0] > 'h' || word[1] < '1' || word[1] > '8') return false;
    if (word[2] < 'a' || word[2] > 'h' || word[3] < '1' || word[3] > '8') return false;
    return word.size() == 4 || strchr("qrbn", word[4]) != nullptr;
}

// Whether words[at..] begins with the keywords of `pattern` ("#" marks a value
// slot, which is checked by the caller).
bool words_match(const std::vector<std::string>& words, size_t at, const std::vector<const char*>& pattern) {
    if (words.size() < at + pattern.size()) return false;
    for (size_t k = 0; k < pattern.size(); ++k)
        if (strcmp(pattern[k], "#") != 0 && words[at + k] != pattern[k]) return false;
    return true;
}

// Parses a principal-variation line (its trailing space already removed).
std::optional<SearchLine> parse_pv_line(const std::vector<std::string>& words) {
    SearchLine line;
    line.kind = SearchLineKind::PV;
    size_t at = 1;
    if (words_match(words, 1, {"multipv", "#"})) {
        if (!is_unsigned(words[2]) || words[2] == "0") return std::nullopt;
        line.multipv = std::stoi(words[2]);
        at = 3;
    }
    if (!words_match(words, at, {"depth", "#", "seldepth", "#"}) || !is_unsigned(words[at + 1]) ||
        !is_unsigned(words[at + 3]))
        return std::nullopt;
    line.depth = std::stoi(words[at + 1]);
    line.seldepth = std::stoi(words[at + 3]);
    at += 4;
    // The score, unless the line has none to show.
    line.scored = words_match(words, at, {"score", "#", "#"});
    if (line.scored) {
        if ((words[at + 1] != "cp" && words[at + 1] != "mate") || !is_signed(words[at + 2])) return std::nullopt;
        line.mate = words[at + 1] == "mate";
        if (line.mate && words[at + 2] == "0") return std::nullopt;
        line.score = std::stoi(words[at + 2]);
        at += 3;
        if (at < words.size() && (words[at] == "lowerbound" || words[at] == "upperbound")) line.bound = words[at++];
    }
    static const std::vector<const char*> FIELDS = {"time", "#", "nodes", "#", "nps", "#", "hashfull", "#", "pv"};
    if (!words_match(words, at, FIELDS) || words.size() < at + FIELDS.size() + 1) return std::nullopt;
    if (!is_unsigned(words[at + 1]) || !is_unsigned(words[at + 3]) || !is_unsigned(words[at + 5]) ||
        !is_unsigned(words[at + 7]))
        return std::nullopt;
    line.time = std::stoull(words[at + 1]);
    line.nodes = std::stoull(words[at + 3]);
    line.hashfull = std::stoi(words[at + 7]);
    for (size_t k = at + FIELDS.size(); k < words.size(); ++k) {
        if (!is_move_text(words[k])) return std::nullopt;
        line.moves.push_back(words[k]);
    }
    return line;
}

// Makes the legal move whose text is `text`; false when there is none.
bool make_move_text(Position* p, const std::string& text) {
    MoveList list;
    movegen_all(p, &list);
    for (int k = 0; k < list.count; ++k) {
        char name[6];
        move_to_text(list.moves[k], name);
        if (text == name) return move_make(p, list.moves[k]) == 1;
    }
    return false;
}

// Sets up the position of a position command's text ("startpos" or "fen
// <fields>", either with "moves ..." after it).
bool set_position(Position* p, const std::string& position) {
    if (position.rfind("startpos", 0) == 0) {
        position_set_start(p);
    } else if (position.rfind("fen ", 0) != 0 || position_set_fen(p, position.c_str() + 4) != nullptr) {
        return false;
    }
    size_t at = position.find(" moves");
    if (at == std::string::npos) return true;
    std::istringstream moves(position.substr(at + 6));
    std::string move;
    while (moves >> move)
        if (!make_move_text(p, move)) return false;
    return true;
}

}  // namespace

std::optional<SearchLine> parse_search_line(const std::string& line) {
    if (line.rfind("bestmove ", 0) == 0) {
        // "bestmove M", or "bestmove M ponder R" with the expected reply.
        std::string move = line.substr(9);
        std::string reply;
        if (size_t ponder = move.find(" ponder "); ponder != std::string::npos) {
            reply = move.substr(ponder + 8);
            move.erase(ponder);
            if (!is_move_text(move) || !is_move_text(reply)) return std::nullopt;
        }
        if (move != "0000" && !is_move_text(move)) return std::nullopt;
        SearchLine result;
        result.kind = SearchLineKind::BESTMOVE;
        result.moves.push_back(move);
        if (!reply.empty()) result.moves.push_back(reply);
        return result;
    }
    if (line.rfind("info ", 0) != 0) return std::nullopt;
    // Principal-variation lines alone end with a space.
    bool trailing_space = !line.empty() && line.back() == ' ';
    std::optional<std::vector<std::string>> words =
        split_words(trailing_space ? line.substr(0, line.size() - 1) : line);
    if (!words) return std::nullopt;
    const std::vector<std::string>& w = *words;
    if (trailing_space) return parse_pv_line(w);
    if (w.size() == 6 && words_match(w, 1, {"depth", "0", "score"}) &&
        ((w[4] == "mate" && w[5] == "0") || (w[4] == "cp" && is_signed(w[5])))) {
        SearchLine result;
        result.kind = SearchLineKind::NO_MOVE;
        result.mate = w[4] == "mate";
        result.score = std::stoi(w[5]);
        return result;
    }
    if (w.size() == 3 && w[1] == "depth" && is_unsigned(w[2])) {
        SearchLine result;
        result.kind = SearchLineKind::DEPTH;
        result.depth = std::stoi(w[2]);
        return result;
    }
    if (w.size() == 9 && words_match(w, 1, {"time", "#", "nodes", "#", "nps", "#", "hashfull", "#"}) &&
        is_unsigned(w[2]) && is_unsigned(w[4]) && is_unsigned(w[6]) && is_unsigned(w[8])) {
        SearchLine result;
        result.kind = SearchLineKind::TIME;
        result.time = std::stoull(w[2]);
        result.nodes = std::stoull(w[4]);
        result.hashfull = std::stoi(w[8]);
        return result;
    }
    if (w.size() == 5 && w[1] == "currmovenumber" && is_unsigned(w[2]) && w[3] == "currmove" && is_move_text(w[4])) {
        SearchLine result;
        result.kind = SearchLineKind::CURRMOVE;
        result.number = std::stoi(w[2]);
        result.moves.push_back(w[4]);
        return result;
    }
    return std::nullopt;
}

std::string first_illegal_move(const std::string& position, const std::vector<std::string>& moves) {
    // A search repeats the same lines many times over; each is replayed once.
    static std::map<std::string, std::string> answers;
    std::string key = position + " |";
    for (const std::string& m : moves) key += " " + m;
    auto known = answers.find(key);
    if (known != answers.end()) return known->second;
    Position* p = position_new();
    std::string illegal;
    if (!set_position(p, position)) illegal = "(bad position " + position + ")";
    for (size_t k = 0; illegal.empty() && k < moves.size(); ++k)
        if (!make_move_text(p, moves[k])) illegal = moves[k];
    position_free(p);
    answers[key] = illegal;
    return illegal;
}

std::vector<std::string> legal_moves(const std::string& position) {
    Position* p = position_new();
    std::vector<std::string> moves;
    if (set_position(p, position)) {
        MoveList list;
        movegen_all(p, &list);
        for (int k = 0; k < list.count; ++k)
            if (move_make(p, list.moves[k])) {
                move_unmake(p);
                char name[6];
                move_to_text(list.moves[k], name);
                moves.push_back(name);
            }
    }
    position_free(p);
    return moves;
}

int legal_move_count(const std::string& position) { return int(legal_moves(position).size()); }

bool ends_in_mate(const std::string& position, const std::vector<std::string>& moves) {
    Position* p = position_new();
    bool legal = set_position(p, position);
    for (size_t k = 0; legal && k < moves.size(); ++k) legal = make_move_text(p, moves[k]);
    bool mate = false;
    if (legal && p->in_check) {
        MoveList list;
        movegen_all(p, &list);
        mate = true;
        for (int k = 0; k < list.count && mate; ++k)
            if (move_make(p, list.moves[k])) {
                move_unmake(p);
                mate = false;
            }
    }
    position_free(p);
    return mate;
}

// The score order check's mark of a line shown without a score.
constexpr int SCORE_UNKNOWN = 1 << 20;

SearchSummary check_search_output(const std::vector<std::string>& lines, const std::string& position, size_t pv_count) {
    SearchSummary summary;
    int group_size = 0;                                // lines of the multipv group being read
    std::vector<std::string> group;                    // its root moves
    std::vector<int> score_of_index(pv_count + 1, 0);  // last score shown for each multipv number
    int next_currmove = 1;
    uint64_t max_time = 0;
    bool bound_seen = false;  // a bound line: only the final report may follow
    // A group of lines ends at the first line that is not one of them; only
    // the first iteration's may be incomplete.
    auto close_group = [&](const std::string& text) {
        if (pv_count > 1 && group_size > 0 && summary.depth_lines > 1) {
            EXPECT_EQ(group_size, int(pv_count)) << "incomplete multipv group before: " << text;
        }
        group_size = 0;
        group.clear();
    };
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& text = lines[k];
        std::optional<SearchLine> line = parse_search_line(text);
        if (!line) {
            ADD_FAILURE() << "malformed search line: [" << text << "]";
            continue;
        }
        if (!summary.bestmove.empty()) ADD_FAILURE() << "line after bestmove: " << text;
        int iteration = summary.depth_lines;
        if (line->kind != SearchLineKind::PV) close_group(text);
        // A bound is shown only by the report that ends an iteration.
        if (bound_seen && line->kind != SearchLineKind::PV && line->kind != SearchLineKind::TIME &&
            line->kind != SearchLineKind::BESTMOVE)
            ADD_FAILURE() << "a line with a bound score before: " << text;
        if (line->kind == SearchLineKind::TIME) bound_seen = false;
        switch (line->kind) {
        case SearchLineKind::DEPTH:
            // Each iteration is announced once, after the previous one closed.
            EXPECT_EQ(line->depth, iteration + 1) << text;
            EXPECT_EQ(summary.time_lines, iteration) << "iteration announced before the last one closed: " << text;
            ++summary.depth_lines;
            next_currmove = 1;
            break;
        case SearchLineKind::NO_MOVE: EXPECT_EQ(iteration, 0) << text; break;
        case SearchLineKind::PV: {
            ++summary.pv_lines;
            EXPECT_GE(iteration, 1) << "pv line before the first iteration: " << text;
            EXPECT_EQ(summary.time_lines, iteration - 1) << "pv line outside an iteration: " << text;
            EXPECT_GE(line->depth, 1) << text;
            EXPECT_LE(line->depth, iteration) << text;
            EXPECT_GE(line->seldepth, line->depth) << text;
            EXPECT_LE(line->hashfull, 1000) << text;
            if (!line->scored) {
                // A score that is no evaluation is left out.
            } else if (line->mate) {
                // Mate in N moves: the line ends in it, 2N - 1 plies long for
                // the side to move, 2|N| for the side that is mated.
                ++summary.mate_lines;
                int plies = int(line->moves.size());
                EXPECT_EQ(line->score, plies % 2 == 1 ? (plies + 1) / 2 : -plies / 2) << text;
                EXPECT_TRUE(ends_in_mate(position, line->moves)) << "mate line without the mate: " << text;
            } else {
                // No evaluation goes beyond its range: a score past it is a
                // window's edge, never to be shown, exact or as a bound.
                EXPECT_LE(line->score, EVAL_SCORE_MAX) << text;
                EXPECT_GE(line->score, -EVAL_SCORE_MAX) << text;
            }
            EXPECT_EQ(line_moves_through_repetition(position, line->moves), 0)
                << "line going on past a repeated position: " << text;
            EXPECT_LE(line->moves.size(), 65u) << text;
            EXPECT_GE(line->time, max_time) << "time went back: " << text;
            max_time = std::max(max_time, line->time);
            summary.max_pv_time = std::max(summary.max_pv_time, line->time);
            if (!line->bound.empty()) bound_seen = true;
            if (pv_count == 1) {
                EXPECT_EQ(line->multipv, 0) << "multipv field with one pv: " << text;
            } else {
                if (line->multipv == 1) close_group(text);
                EXPECT_EQ(line->multipv, group_size + 1) << text;
                EXPECT_LE(line->multipv, int(pv_count)) << text;
                ++group_size;
                EXPECT_EQ(std::count(group.begin(), group.end(), line->moves[0]), 0) << "move listed twice: " << text;
                group.push_back(line->moves[0]);
                // A mate counts as the search scores it: +-30000, whatever its distance.
                if (line->multipv >= 1 && size_t(line->multipv) <= pv_count)
                    score_of_index[line->multipv] = !line->scored ? SCORE_UNKNOWN
                                                    : line->mate  ? (line->score > 0 ? 30000 : -30000)
                                                                  : line->score;
            }
            if (line->multipv <= 1) {
                summary.last_pv_move = line->moves[0];
                summary.last_pv_reply = line->moves.size() > 1 ? line->moves[1] : "";
                summary.last_pv_score = line->score;
                summary.last_pv_mate = line->mate;
            }
            EXPECT_GE(line->nodes, summary.max_nodes) << "node count went down: " << text;
            summary.max_nodes = std::max(summary.max_nodes, line->nodes);
            std::string illegal = first_illegal_move(position, line->moves);
            EXPECT_EQ(illegal, "") << "illegal move in pv of " << position << ": " << text;
            break;
        }
        case SearchLineKind::TIME:
            EXPECT_EQ(summary.time_lines, iteration - 1) << "time line outside an iteration: " << text;
            EXPECT_LE(line->hashfull, 1000) << text;
            EXPECT_GE(line->nodes, summary.max_nodes) << "node count went down: " << text;
            EXPECT_GE(line->time, max_time) << "time went back: " << text;
            max_time = std::max(max_time, line->time);
            summary.max_nodes = std::max(summary.max_nodes, line->nodes);
            ++summary.time_lines;
            // A completed iteration leaves its principal variations in score order.
            for (size_t j = 2; j <= pv_count; ++j)
                if (score_of_index[j] != SCORE_UNKNOWN && score_of_index[j - 1] != SCORE_UNKNOWN)
                    EXPECT_LE(score_of_index[j], score_of_index[j - 1])
                        << "multipv " << j << " above " << j - 1 << " at the end of an iteration: " << text;
            break;
        case SearchLineKind::CURRMOVE:
            ++summary.currmove_lines;
            EXPECT_GE(iteration, 10) << "currmove line before depth 10: " << text;
            EXPECT_EQ(line->number, next_currmove++) << text;
            EXPECT_EQ(first_illegal_move(position, line->moves), "") << text;
            break;
        case SearchLineKind::BESTMOVE:
            summary.bestmove = line->moves[0];
            summary.ponder = line->moves.size() > 1 ? line->moves[1] : "";
            if (summary.bestmove != "0000") {
                EXPECT_EQ(first_illegal_move(position, line->moves), "") << "illegal bestmove in " << position;
                // The last line shown names the move played, and its second
                // move, when it has one, is the reply the engine ponders on
                // (a line ends early where it would repeat a position, while
                // the game, and the ponder move, go on).
                if (summary.pv_lines > 0) {
                    EXPECT_EQ(summary.last_pv_move, summary.bestmove) << position;
                    if (!summary.ponder.empty() && !summary.last_pv_reply.empty()) {
                        EXPECT_EQ(summary.last_pv_reply, summary.ponder) << position;
                    }
                }
            }
            break;
        }
    }
    EXPECT_FALSE(summary.bestmove.empty()) << "search output without bestmove";
    return summary;
}

uint64_t last_time_nodes(const std::vector<std::string>& lines) {
    uint64_t nodes = 0;
    for (const std::string& text : lines) {
        std::optional<SearchLine> line = parse_search_line(text);
        if (line && line->kind == SearchLineKind::TIME) nodes = line->nodes;
    }
    return nodes;
}

std::vector<std::string> run_go(EngineProcess& engine, const std::string& position, const std::string& go) {
    engine.send("position " + position);
    engine.send(go);
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.read_until(is_bestmove, &lines)) << go << engine.transcript();
    return lines;
}

void quit_cleanly(EngineProcess& engine) {
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0) << engine.transcript();
    EXPECT_EQ(engine.error_output(), "");
}

int line_moves_through_repetition(const std::string& position, const std::vector<std::string>& moves) {
    Position* p = position_new();
    int through = 0;
    if (set_position(p, position))
        for (size_t k = 0; k + 1 < moves.size(); ++k) {
            if (!make_move_text(p, moves[k])) break;
            if (position_repetition_count(p) > 0) {
                through = int(k) + 1;
                break;
            }
        }
    position_free(p);
    return through;
}

int checks_in_line(const std::string& position, const std::vector<std::string>& moves) {
    Position* p = position_new();
    int checks = 0;
    if (set_position(p, position))
        for (const std::string& m : moves) {
            if (!make_move_text(p, m)) break;
            checks += p->in_check ? 1 : 0;
        }
    position_free(p);
    return checks;
}
