// Errors the engine cannot continue from.
#pragma once

// Handler run for an error-level message; it must not return. The engine's
// handler prints the message on stderr and exits with status 1; a fuzzing or
// test build may replace it (for example with one that throws).
using FatalHandler = void (*)(const char* message);
extern FatalHandler fatal_handler;

// Hands a printf-style message to fatal_handler, which stops the process.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
