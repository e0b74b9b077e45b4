// The search thread: start, stop and join, and the thread body that ends
// with the bestmove line.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "fatal.h"
#include "output.h"
#include "search.h"
#include "uci.h"

// Handle of the search thread, null when there is none to join (main thread only).
static GThread* uci_search_thread = nullptr;
// Number of the latest search; the end-of-search message carries it.
static guint uci_search_serial = 0;
// Whether the next search holds its bestmove until it is told to stop (go
// infinite); written by the go handler before the search starts.
static bool uci_search_infinite = false;
// Whether the running search may print its bestmove once its deepening has
// ended; false under go infinite until stop (or a command that stops a search)
// releases it. Guarded by uci_release_lock; uci_release_signal wakes the
// waiting search thread. (Standard primitives, which the thread sanitizer
// sees, unlike GLib's futex-based GMutex.)
static bool uci_search_released = true;
// Whether stop, the timer or quit has told the running search to end (the
// search's own stop, at its node cap, does not count); a level's pause
// before its move waits for it. Guarded by uci_release_lock.
static bool uci_search_told_to_stop = false;
static std::mutex uci_release_lock;
static std::condition_variable uci_release_signal;

// Blocks the search thread until the running search is released.
static void uci_search_wait_release() {
    std::unique_lock<std::mutex> guard(uci_release_lock);
    uci_release_signal.wait(guard, [] { return uci_search_released; });
}

// Sets whether the running search may end; releasing wakes its thread.
static void uci_search_set_released(bool released) {
    {
        std::lock_guard<std::mutex> guard(uci_release_lock);
        uci_search_released = released;
    }
    if (released) uci_release_signal.notify_one();
}

// Main loop callback run after a search ended by itself: disarms its timer and
// joins its thread, unless a newer search has replaced it meanwhile.
static gboolean uci_on_search_end(gpointer data) {
    if (GPOINTER_TO_UINT(data) == uci_search_serial && uci_search_thread) {
        uci_timer_cancel();
        g_thread_join(uci_search_thread);
        uci_search_thread = nullptr;
    }
    return FALSE;
}

// The second move of the line, if it is legal after the first in position
// (left as it was), or MOVE_NULL.
static Move uci_expected_reply(Position* position, const RootMove& line) {
    Move reply = line.pv[0];
    if (reply == MOVE_NULL || !move_make(position, line.move)) return MOVE_NULL;
    MoveList list;
    movegen_all(position, &list);
    Move legal = MOVE_NULL;
    for (int i = 0; i < list.count && legal == MOVE_NULL; ++i)
        if (list.moves[i] == reply && move_make(position, reply)) {
            move_unmake(position);
            legal = reply;
        }
    move_unmake(position);
    return legal;
}

// Waits up to milliseconds, never past the deadline of a timed search (no
// wait without one), and less when the search is told to stop meanwhile.
static void uci_search_pause(uint32_t milliseconds) {
    int64_t deadline = search_deadline.load(std::memory_order_relaxed);
    if (deadline == 0 || milliseconds == 0) return;
    int64_t now = g_get_monotonic_time();
    int64_t until = now + int64_t(milliseconds) * 1000;
    if (until > deadline) until = deadline;
    if (until <= now) return;
    std::unique_lock<std::mutex> guard(uci_release_lock);
    uci_release_signal.wait_for(guard, std::chrono::microseconds(until - now), [] { return uci_search_told_to_stop; });
}

// Body of the search thread: prepare, deepen, report bestmove.
static gpointer uci_search_thread_main(gpointer data) {
    // 1-8. Timer, then the whole search on the main thread's record, whose
    // position go has set.
    SearchThread* main = search_thread(0);
    GTimer* timer = g_timer_new();
    search_run(main, &main->position, search_table, timer);
    const RootMoveList& root = main->root;
    // At a playing level: the line to play, then a pause when the move came
    // early (a stop ends it).
    uint32_t line = 0;
    if (uci_search_leveled && root.count > 0) {
        line = strength_choose(&root, &uci_search_level, &uci_strength_state);
        uci_search_pause(strength_pause(&uci_search_level, &uci_strength_state));
    }
    // Under go infinite the result waits for stop, however the deepening ended.
    uci_search_wait_release();
    // 9. Hand the timer cancel to the main loop; release the GLib timer.
    g_idle_add(uci_on_search_end, data);
    g_timer_destroy(timer);
    // 10. The best move (the null move when there is no legal move), and
    //     under Ponder the reply it expects.
    char text[6] = "0000";
    if (root.count > 0) move_to_text(root.moves[line].move, text);
    Move reply = uci_ponder && root.count > 0 ? uci_expected_reply(&main->position, root.moves[line]) : MOVE_NULL;
    if (reply != MOVE_NULL) {
        char reply_text[6];
        move_to_text(reply, reply_text);
        output_printf("bestmove %s ponder %s\n", text, reply_text);
    } else {
        output_printf("bestmove %s\n", text);
    }
    return nullptr;
}

bool uci_search_running() { return uci_search_thread != nullptr; }

void uci_search_set_infinite(bool infinite) { uci_search_infinite = infinite; }

void uci_search_release() { uci_search_set_released(true); }

void uci_search_start(Position* position, HashTable* table) {
    // 1-2. The table of the search; join a thread that ended by itself.
    search_table = table;
    if (uci_search_thread) {
        g_thread_join(uci_search_thread);
        uci_search_thread = nullptr;
    }
    // A search would capture a king here and lose its invariants.
    if (position_mover_king_attacked(position)) fatal_error("Illegal position: the side not to move is in check!\n");
    // 3-4. Clear the flag and start the thread on a copy of the position (the
    // main thread's record holds it), so that the command loop's position
    // stays as it was when the search started.
    position_copy(&search_thread(0)->position, position);
    search_stop.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> guard(uci_release_lock);
        uci_search_told_to_stop = false;
    }
    uci_search_set_released(!uci_search_infinite);
    uci_search_infinite = false;
    ++uci_search_serial;
    GError* error = nullptr;
    uci_search_thread = g_thread_try_new("search", uci_search_thread_main, GUINT_TO_POINTER(uci_search_serial), &error);
    if (!uci_search_thread) fatal_error("Can not start the search thread: %s\n", error ? error->message : "unknown");
}

void uci_search_stop() {
    search_stop.store(1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> guard(uci_release_lock);
        uci_search_told_to_stop = true;
    }
    uci_search_set_released(true);
    if (uci_search_thread) {
        g_thread_join(uci_search_thread);
        uci_search_thread = nullptr;
    }
}

void uci_init_state() {
    uci_position = position_new();
    uci_hash_table = hash_new(uci_hash_size(64));
    search_table = uci_hash_table;
}

void uci_release_state() {
    uci_timer_cancel();
    uci_search_stop();
    position_free(uci_position);
    uci_position = nullptr;
    search_threads_release();
    hash_free(uci_hash_table);
    uci_hash_table = nullptr;
    search_table = nullptr;
}

void uci_quit() {
    uci_release_state();
    if (uci_channel) {
        g_io_channel_shutdown(uci_channel, TRUE, nullptr);
        g_io_channel_unref(uci_channel);
        uci_channel = nullptr;
    }
    if (uci_main_loop) {
        g_main_loop_quit(uci_main_loop);
        g_main_loop_unref(uci_main_loop);
        uci_main_loop = nullptr;
    }
}

// Opens /dev/null on any of the three standard descriptors that is closed, so
// that no descriptor opened later (the main loop's wake-up descriptor) takes
// its number and gets read as commands or written as replies.
static void uci_open_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void uci_start() {
    // A closed standard input then reads as the end of input.
    uci_open_standard_streams();
    // 1-3. Tables, the position and the table.
    board_tables_init();
    fatal_install_log_handler();
    uci_init_state();
    // 4-6. The main loop and the command reader on standard input.
    uci_main_loop = g_main_loop_new(nullptr, FALSE);
    uci_channel = g_io_channel_unix_new(0);
    if (!uci_channel) fatal_error("Cannot create new uci GIOChannel!\n");
    g_io_channel_set_encoding(uci_channel, nullptr, nullptr);
    if (!g_io_add_watch(uci_channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), uci_on_input, nullptr))
        fatal_error("Cannot add watch on GIOChannel!\n");
    // 7-8. GLib threads need no initialisation; run until quit or end of input.
    g_main_loop_run(uci_main_loop);
}
