// The platform interface on the C++ standard library: the Windows build's,
// usable on Linux too. A reader thread splits standard input into lines and
// queues them; the main loop waits on the queue's condition variable until a
// line, a posted task or the timer's time comes. Standard input is read with
// the system's own call (ReadFile, read), not through the C library's stream,
// whose lock the reader would hold while it waits and the exit would need.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

#include "fatal.h"
#include "platform.h"

using PlatformClock = std::chrono::steady_clock;

// What the reader thread and the other threads hand to the main loop, under its lock.
struct PlatformQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::string> lines;
    bool input_ended = false;
    std::deque<std::pair<PlatformTask, uint32_t>> tasks;
};

// The loop's state, main thread only: whether it runs, and the timer.
static bool platform_running = false;
static bool platform_timer_on = false;
static PlatformClock::time_point platform_timer_due;
static void (*platform_timer_fire)() = nullptr;

// The queue, made once and never freed: the reader thread may still wait in a
// read when the process exits.
static PlatformQueue* platform_queue() {
    static PlatformQueue* queue = new PlatformQueue();
    return queue;
}

void platform_fatal(const char* message) {
    fflush(stdout);
    fputs(message, stderr);
    fflush(stderr);
    std::_Exit(1);
}

int64_t platform_time_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(PlatformClock::now().time_since_epoch()).count();
}

// Reads what standard input has, up to size bytes; 0 at its end or on an error.
static size_t platform_read_input(char* buffer, size_t size) {
#ifdef _WIN32
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD got = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !ReadFile(input, buffer, DWORD(size), &got, nullptr))
        return 0;
    return got;
#else
    for (;;) {
        ssize_t got = read(0, buffer, size);
        if (got >= 0) return size_t(got);
        if (errno != EINTR) return 0;
    }
#endif
}

// Body of the reader thread: queues each line of standard input, until the
// end of input. A line ends at LF, CR LF, CR or NUL, as GLib's line reader
// has it, and keeps its end (the LF after a CR is dropped, since the CR alone
// ends the line).
static void platform_reader_main() {
    PlatformQueue* queue = platform_queue();
    PlatformLineReader reader;
    char buffer[4096];
    for (;;) {
        size_t got = platform_read_input(buffer, sizeof buffer);
        std::lock_guard<std::mutex> hold(queue->lock);
        if (got == 0) {
            if (!reader.line.empty()) queue->lines.push_back(std::move(reader.line));
            queue->input_ended = true;
            queue->wake.notify_one();
            return;
        }
        platform_lines_feed(&reader, buffer, got, [queue](std::string&& line) {
            queue->lines.push_back(std::move(line));
            return true;
        });
        queue->wake.notify_one();
    }
}

// Runs the timer if it is due; whether it ran. The lock is released first.
static bool platform_run_timer(std::unique_lock<std::mutex>& hold) {
    if (!platform_timer_on || PlatformClock::now() < platform_timer_due) return false;
    hold.unlock();
    platform_timer_on = false;
    platform_timer_fire();
    return true;
}

// Runs the oldest posted task if there is one; whether it ran. The lock is released first.
static bool platform_run_task(std::unique_lock<std::mutex>& hold, PlatformQueue* queue) {
    if (queue->tasks.empty()) return false;
    std::pair<PlatformTask, uint32_t> task = queue->tasks.front();
    queue->tasks.pop_front();
    hold.unlock();
    task.first(task.second);
    return true;
}

void platform_loop_run(PlatformLineHandler on_line) {
    // 1. The reader thread, left to itself: it may wait on input forever.
    PlatformQueue* queue = platform_queue();
    try {
        std::thread(platform_reader_main).detach();
    } catch (const std::system_error&) {
        fatal_error("Can not start the input thread!\n");
    }
    // 2. Wait for a line, a task or the timer, and run it, until quit.
    bool reading = true;
    platform_running = true;
    while (platform_running) {
        std::unique_lock<std::mutex> hold(queue->lock);
        auto ready = [&] {
            return !queue->tasks.empty() || (reading && (!queue->lines.empty() || queue->input_ended));
        };
        if (platform_timer_on) queue->wake.wait_until(hold, platform_timer_due, ready);
        else queue->wake.wait(hold, ready);
        if (platform_run_timer(hold)) continue;
        if (reading && !queue->lines.empty()) {
            std::string line = std::move(queue->lines.front());
            queue->lines.pop_front();
            hold.unlock();
            reading = on_line(line.c_str());
        } else if (reading && queue->input_ended) {
            hold.unlock();
            reading = false;
            on_line(nullptr);
        } else {
            platform_run_task(hold, queue);
        }
    }
}

void platform_loop_quit() { platform_running = false; }

void platform_loop_run_pending() {
    PlatformQueue* queue = platform_queue();
    for (;;) {
        std::unique_lock<std::mutex> hold(queue->lock);
        if (!platform_run_timer(hold) && !platform_run_task(hold, queue)) return;
    }
}

void platform_post(PlatformTask task, uint32_t value) {
    PlatformQueue* queue = platform_queue();
    std::lock_guard<std::mutex> hold(queue->lock);
    queue->tasks.emplace_back(task, value);
    queue->wake.notify_one();
}

void platform_timer_start(uint32_t milliseconds, void (*fire)()) {
    platform_timer_fire = fire;
    platform_timer_due = PlatformClock::now() + std::chrono::milliseconds(milliseconds);
    platform_timer_on = true;
}

void platform_timer_cancel() { platform_timer_on = false; }

bool platform_timer_armed() { return platform_timer_on; }

// A standard thread.
struct PlatformThread {
    std::thread thread;
};

PlatformThread* platform_thread_start(PlatformTask body, uint32_t value) {
    try {
        return new PlatformThread{std::thread(body, value)};
    } catch (const std::system_error&) {
        return nullptr;
    }
}

void platform_thread_join(PlatformThread* thread) {
    thread->thread.join();
    delete thread;
}
