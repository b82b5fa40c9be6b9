#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/// Each fuzz target defines this, and includes this header once.
void Fuzz(const std::string& input);

/// Makes a finding of a promise that does not hold.
inline void Require(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", promise);
        std::abort();
    }
}

// NOLINTNEXTLINE(misc-definitions-in-headers)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz({reinterpret_cast<const char*>(data), size});
    return 0;
}
