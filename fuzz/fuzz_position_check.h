// Checks a fuzz target runs on every position the engine accepted.
#pragma once

#include "position.h"

// Validates the position, evaluates it, and makes and takes back every
// generated move, aborting when anything comes back different.
void fuzz_check_position(Position* position);
