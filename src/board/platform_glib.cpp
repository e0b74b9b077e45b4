// The platform interface on GLib.
#include <glib.h>

#include "platform.h"

int64_t platform_time_us() { return g_get_monotonic_time(); }
