// Error-level messages: printed on stderr (through the system interface,
// GLib's error-level log on Linux), then the process exits with status 1.
#include "fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform.h"

// The system interface prints the message on stderr and exits 1 without
// running static destructors.
FatalHandler fatal_handler = platform_fatal;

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
    std::_Exit(1);  // a handler must not return
}
