// Standard output for both threads: every write leaves whole and is flushed,
// so no line of one thread is ever split by another's.
#pragma once

#include <cstddef>

// Destination of the engine's output; tests may replace it to capture lines.
using OutputSink = void (*)(const char* data, size_t length);
extern OutputSink output_sink;

// Writes the text whole and flushes it.
void output_write(const char* data, size_t length);

// Formats one or more whole lines (up to 4 KiB) and writes them at once.
void output_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The default sink: standard output under a lock, then a flush.
void output_to_stdout(const char* data, size_t length);
