// perft and perft-suite (not built yet).
#include <cstdio>

#include "tool.h"

int tool_perft(int, char**) { fprintf(stderr, "perft: not available yet\n"); return 1; }
int tool_perft_suite(int, char**) { fprintf(stderr, "perft-suite: not available yet\n"); return 1; }
