// eval (not built yet).
#include <cstdio>

#include "tool.h"

int tool_eval(int, char**) { fprintf(stderr, "eval: not available yet\n"); return 1; }
