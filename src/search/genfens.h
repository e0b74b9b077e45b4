// Opening positions for distributed testing frameworks: `vantroc "genfens N
// seed S book None|FILE"` prints N distinct, legal, roughly balanced starts.
#pragma once

#include <cstdint>

// What a genfens command asks for: how many positions, the seed of the
// random choices, and the book to start from (null: the start position).
struct GenfensRequest {
    int count;
    uint64_t seed;
    const char* book;
};

// Reads "genfens N seed S book None|FILE [anything else]" into the request;
// returns null, or a one-line message naming what is wrong (the book string
// points into a buffer of its own, valid until the next call).
const char* search_genfens_parse(const char* command, GenfensRequest* request);

// Prints request->count lines "info string genfens <FEN>" on standard output:
// each a distinct position reached by a few random legal plies from the
// start position or a random line of the book, in which the side to move
// has legal moves and a short search gives neither side more than a small
// edge. The same request always gives the same lines. Returns the exit
// status (1, with a message on standard error, when the book cannot be read
// or the positions run out).
int search_genfens(const GenfensRequest* request);
