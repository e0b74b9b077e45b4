// bench (not built yet).
#include <cstdio>

#include "tool.h"

int tool_bench(int, char**) { fprintf(stderr, "bench: not available yet\n"); return 1; }
