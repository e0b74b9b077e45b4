// Error-level messages: printed on stderr, then the process exits with status 1.
#include "fatal.h"

#include <glib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// GLib log handler for error-level messages: prints the message on stderr and
// exits 1 without running static destructors (a search thread may still run).
static void fatal_log_handler(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    fflush(stdout);
    ssize_t written = write(STDERR_FILENO, message, strlen(message));
    (void)written;
    _exit(1);
}

// Logs the message at error level; the installed log handler ends the process.
static void fatal_default_handler(const char* message) {
    fatal_install_log_handler();
    g_log(nullptr, G_LOG_LEVEL_ERROR, "%s", message);
    _exit(1);
}

FatalHandler fatal_handler = fatal_default_handler;

void fatal_install_log_handler() {
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                      fatal_log_handler, nullptr);
}

void fatal_error(const char* format, ...) {
    // Measure first, so that a message of any length comes out whole.
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string message(length > 0 ? size_t(length) : 0, '\0');
    vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);
    fatal_handler(message.c_str());
    _exit(1);  // a handler must not return
}
