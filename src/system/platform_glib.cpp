// The platform interface on GLib: its default main context, a GIOChannel on
// standard input, a timeout source for the timer, idle sources for posted
// tasks and a GThread for the search.
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fatal.h"
#include "platform.h"

// The running loop and its input channel, null outside platform_loop_run.
static GMainLoop* platform_main_loop = nullptr;
static GIOChannel* platform_channel = nullptr;
static PlatformLineHandler platform_on_line = nullptr;
// Source id of the armed timer (0 when none) and what it runs.
static guint platform_timer_source = 0;
static void (*platform_timer_fire)() = nullptr;

// A posted task and its number, owned by its idle source.
struct PlatformPosted {
    PlatformTask task;
    uint32_t value;
};

int64_t platform_time_us() { return g_get_monotonic_time(); }

// GLib log handler for error-level messages: prints the message on stderr and
// exits 1 without running static destructors (a search thread may still run).
static void platform_log_handler(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    fflush(stdout);
    ssize_t written = write(STDERR_FILENO, message, strlen(message));
    (void)written;
    _exit(1);
}

// Routes error-level messages (the engine's and GLib's own) to the handler above.
static void platform_install_log_handler() {
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                      platform_log_handler, nullptr);
}

void platform_fatal(const char* message) {
    platform_install_log_handler();
    g_log(nullptr, G_LOG_LEVEL_ERROR, "%s", message);
    _exit(1);  // the handler has exited already
}

// Opens /dev/null on any of the three standard descriptors that is closed, so
// that no descriptor opened later (the main loop's wake-up descriptor) takes
// its number and gets read as commands or written as replies.
static void platform_open_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// Watch callback: reads what standard input has and hands over each line it
// completes (GLib's own line reader would hold a line ended by CR until the
// next byte shows whether an LF follows); the end of input (or a channel
// that can no longer be read) hands over the unfinished line, then null.
static gboolean platform_on_input(GIOChannel* channel, GIOCondition, gpointer) {
    static PlatformLineReader reader;
    char buffer[4096];
    gsize got = 0;
    GIOStatus status = g_io_channel_read_chars(channel, buffer, sizeof buffer, &got, nullptr);
    if (status == G_IO_STATUS_AGAIN) return TRUE;
    if (status != G_IO_STATUS_NORMAL || got == 0) {
        if (!reader.line.empty()) {
            std::string last = std::move(reader.line);
            reader.line.clear();
            if (!platform_on_line(last.c_str())) return FALSE;
        }
        platform_on_line(nullptr);
        return FALSE;
    }
    return platform_lines_feed(&reader, buffer, got, [](std::string&& line) { return platform_on_line(line.c_str()); });
}

void platform_loop_run(PlatformLineHandler on_line) {
    // 1. A closed standard input then reads as the end of input, and a GLib
    //    error ends the process as the engine's own errors do.
    platform_open_standard_streams();
    platform_install_log_handler();
    // 2. The loop and the line reader on standard input.
    platform_on_line = on_line;
    platform_main_loop = g_main_loop_new(nullptr, FALSE);
    platform_channel = g_io_channel_unix_new(0);
    if (!platform_channel) fatal_error("Cannot create new uci GIOChannel!\n");
    g_io_channel_set_encoding(platform_channel, nullptr, nullptr);
    // Unbuffered, a read returns what has arrived instead of waiting for more.
    g_io_channel_set_buffered(platform_channel, FALSE);
    if (!g_io_add_watch(platform_channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), platform_on_input, nullptr))
        fatal_error("Cannot add watch on GIOChannel!\n");
    // 3. Run until quit, then let go of both.
    g_main_loop_run(platform_main_loop);
    g_io_channel_shutdown(platform_channel, TRUE, nullptr);
    g_io_channel_unref(platform_channel);
    platform_channel = nullptr;
    g_main_loop_unref(platform_main_loop);
    platform_main_loop = nullptr;
}

void platform_loop_quit() {
    if (platform_main_loop) g_main_loop_quit(platform_main_loop);
}

void platform_loop_run_pending() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Idle callback: runs a posted task once.
static gboolean platform_run_posted(gpointer data) {
    PlatformPosted* posted = static_cast<PlatformPosted*>(data);
    posted->task(posted->value);
    return FALSE;
}

// Frees a posted task when its idle source goes.
static void platform_free_posted(gpointer data) { delete static_cast<PlatformPosted*>(data); }

void platform_post(PlatformTask task, uint32_t value) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, platform_run_posted, new PlatformPosted{task, value},
                    platform_free_posted);
}

// Timeout callback: the timer is disarmed before it fires.
static gboolean platform_on_timer(gpointer) {
    // Returning false destroys this source; forget its id first.
    platform_timer_source = 0;
    platform_timer_fire();
    return FALSE;
}

void platform_timer_start(uint32_t milliseconds, void (*fire)()) {
    platform_timer_fire = fire;
    platform_timer_source = g_timeout_add(milliseconds, platform_on_timer, nullptr);
}

void platform_timer_cancel() {
    if (platform_timer_source == 0) return;
    if (!g_source_remove(platform_timer_source)) fatal_error("Can not remove timer source!\n");
    platform_timer_source = 0;
}

bool platform_timer_armed() { return platform_timer_source != 0; }

// A GThread and the body it runs.
struct PlatformThread {
    GThread* thread;
    PlatformTask body;
    uint32_t value;
};

// Thread function: runs the body.
static gpointer platform_thread_main(gpointer data) {
    PlatformThread* thread = static_cast<PlatformThread*>(data);
    thread->body(thread->value);
    return nullptr;
}

PlatformThread* platform_thread_start(PlatformTask body, uint32_t value) {
    PlatformThread* thread = new PlatformThread{nullptr, body, value};
    thread->thread = g_thread_try_new("search", platform_thread_main, thread, nullptr);
    if (thread->thread) return thread;
    delete thread;
    return nullptr;
}

void platform_thread_join(PlatformThread* thread) {
    g_thread_join(thread->thread);
    delete thread;
}
