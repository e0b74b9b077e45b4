// The platform interface in WebAssembly (Emscripten, with threads): the
// browser's and Node's build. The program's main() runs on a thread of its
// own (PROXY_TO_PTHREAD), so that the JavaScript thread stays free for its
// events: the JavaScript around the engine (web/engine-pre.js) hands it the
// text of each message or chunk of standard input through
// platform_web_input, which splits it into lines and queues them. The main
// loop waits on the queue's condition variable until a line, a posted task
// or the timer's time comes, as the standard library's backend does.
#include <emscripten/emscripten.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform.h"

using PlatformClock = std::chrono::steady_clock;

// What the JavaScript thread and the engine's threads hand to the main loop,
// under its lock: the lines, the part of a line not ended yet, and the tasks.
struct PlatformQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::string> lines;
    PlatformLineReader reader;  // the part of a line not ended yet
    bool input_ended = false;
    std::deque<std::pair<PlatformTask, uint32_t>> tasks;
};

// The loop's state, main thread only: whether it runs, and the timer.
static bool platform_running = false;
static bool platform_timer_on = false;
static PlatformClock::time_point platform_timer_due;
static void (*platform_timer_fire)() = nullptr;

// The queue, made once and never freed: the JavaScript thread may still hand
// over input when the program exits.
static PlatformQueue* platform_queue() {
    static PlatformQueue* queue = new PlatformQueue();
    return queue;
}

// Queues the lines of text (null: the end of input), cut as the other
// backends cut theirs (platform_lines_feed); a text may end inside a line,
// which the next one goes on with. Called by the
// JavaScript thread.
extern "C" EMSCRIPTEN_KEEPALIVE void platform_web_input(const char* text) {
    PlatformQueue* queue = platform_queue();
    std::lock_guard<std::mutex> hold(queue->lock);
    if (!text) {
        if (!queue->reader.line.empty()) queue->lines.push_back(std::move(queue->reader.line));
        queue->reader.line.clear();
        queue->input_ended = true;
    } else {
        platform_lines_feed(&queue->reader, text, strlen(text), [queue](std::string&& line) {
            queue->lines.push_back(std::move(line));
            return true;
        });
    }
    queue->wake.notify_one();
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
    // Wait for a line, a task or the timer, and run it, until quit: the timer
    // first, then the lines, then the tasks.
    PlatformQueue* queue = platform_queue();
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

// A thread: a Web Worker that shares the program's memory.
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
