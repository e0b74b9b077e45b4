// Shared pieces of the fuzz targets: fatal errors as exceptions, silent
// output, and a stop for faults the engine should never report.
#pragma once

#include <cstddef>
#include <string>

// Thrown in place of the engine's documented error stop.
struct FuzzFatal {
    std::string message;
};

// Builds the tables once, routes fatal errors to FuzzFatal and drops all output.
void fuzz_init();

// The fuzz input as text: the bytes, cut at the first NUL as a C string would be.
std::string fuzz_text(const unsigned char* data, size_t size);

// Reports a fault the engine should never have and aborts (a fuzzer finding).
[[noreturn]] void fuzz_fault(const char* what, const std::string& detail);
