// The deterministic bench: fixed positions searched to a fixed depth, each
// with a fresh table; `vantroc bench` and `vantroc-tool bench` run it.
#pragma once

// Searches every bench position to depth with a fresh table of hash_mib MiB,
// printing each position's nodes and bestmove, then the line
// "<total> nodes <nps> nps" on standard output; returns the exit status.
int search_bench(int depth, int hash_mib);
