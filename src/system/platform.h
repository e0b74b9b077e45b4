// What the engine needs of the system beyond standard C++: the clock, the
// main loop (standard input read line by line, the one-shot timer, tasks
// handed over from other threads) and the search thread. Two backends
// implement it, one file each, and the build links one of them: GLib's
// (platform_glib.cpp, the Linux build's and the Debian package's) and the
// C++ standard library's (platform_std.cpp, the Windows build's, usable on
// Linux too). Whole output lines come from output.h, the same on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Ends the process on an error-level message: the message on standard error,
// exit status 1, no static destructors (a search thread may still run).
// GLib's backend logs it with g_log at G_LOG_LEVEL_ERROR, whose handler
// does this.
[[noreturn]] void platform_fatal(const char* message);

// Monotonic time in microseconds: it never goes back, whatever the wall clock does.
int64_t platform_time_us();

// Called on the main loop with each line of standard input and with null at
// the end of input; returning false stops the reading (quit). A line ends at
// LF, CR LF, CR or NUL and keeps its end, which the command reader takes as a
// space; the last one may have none.
using PlatformLineHandler = bool (*)(const char* line);

// Bytes of standard input being cut into lines: the line begun and whether
// the last byte was a CR (whose LF, if one comes, is dropped).
struct PlatformLineReader {
    std::string line;
    bool after_cr = false;
};

// Adds the bytes to the reader and hands each line they complete, with its
// end, to take(std::string&&), at once: a CR ends its line without waiting
// for the next byte. Stops early when take returns false; returns whether
// it did not.
template <typename Take>
bool platform_lines_feed(PlatformLineReader* reader, const char* bytes, size_t count, Take take) {
    for (size_t k = 0; k < count; ++k) {
        const char c = bytes[k];
        const bool lf_after_cr = reader->after_cr && c == '\n';
        reader->after_cr = c == '\r';
        if (lf_after_cr) continue;
        reader->line += c;
        if (c != '\n' && c != '\r' && c != '\0') continue;
        std::string line = std::move(reader->line);
        reader->line.clear();
        if (!take(std::move(line))) return false;
    }
    return true;
}

// A task run on the main loop or on a thread of its own, with the number it was given.
using PlatformTask = void (*)(uint32_t value);

// Runs the main loop on the calling thread: it hands each input line to
// on_line and runs the timer and the posted tasks, until platform_loop_quit.
void platform_loop_run(PlatformLineHandler on_line);

// Makes platform_loop_run return once the running callback is done (main thread only).
void platform_loop_quit();

// Runs what the main loop has ready (a timer that is due, posted tasks)
// without waiting and without reading input, for code that carries out the
// commands itself (the fuzz target).
void platform_loop_run_pending();

// Queues the task to run on the main loop; any thread may call it.
void platform_post(PlatformTask task, uint32_t value);

// Arms the one-shot timer: fire runs on the main loop once the time has
// passed, whatever another thread is doing. One timer at a time, armed and
// cancelled on the main thread only.
void platform_timer_start(uint32_t milliseconds, void (*fire)());

// Disarms the timer if it is armed (main thread only).
void platform_timer_cancel();

// Whether the timer is armed (main thread only).
bool platform_timer_armed();

// A thread started by platform_thread_start, until it is joined.
struct PlatformThread;

// Starts body(value) on a new thread; null when the system gives none.
PlatformThread* platform_thread_start(PlatformTask body, uint32_t value);

// Waits for the thread to end and releases its handle.
void platform_thread_join(PlatformThread* thread);
