// What the engine needs of the system beyond standard C++. The engine's own
// build has GLib behind it (platform_glib.cpp).
#pragma once

#include <cstdint>

// Monotonic time in microseconds: it never goes back, whatever the wall clock does.
int64_t platform_time_us();
