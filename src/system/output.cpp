// Whole-line output shared by the main thread and the search thread.
#include "output.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

// Formatted text passes through output_write to the replaceable output_sink, whose default holds
// this lock across both the write and the flush.
static std::mutex output_lock;

void output_to_stdout(const char* data, size_t length) {
    std::lock_guard<std::mutex> guard(output_lock);
    fwrite(data, 1, length, stdout);
    fflush(stdout);
}

OutputSink output_sink = output_to_stdout;

void output_write(const char* data, size_t length) { output_sink(data, length); }

void output_printf(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the untruncated length: for 5000 the buffer holds 4095 characters and a
    // NUL, so 4095 are sent and the rest is dropped.
    size_t length = size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1;
    output_write(buffer, length);
}
