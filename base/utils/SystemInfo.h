#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/platform/Machine.h"

namespace zantobase {

/// The dotted IPv4 addresses under which other machines can reach this one; read anew at every call.
std::vector<std::string> GetLocalIPv4Addresses();

/// The processor and one sample of its use.
struct ProcessorRecord : platform::ProcessorFacts {
    std::array<std::string, 4> descriptions{"N/A", "N/A", "N/A", "N/A"};
    uint32_t sampleTime = 0;  ///< by `GetElapsedMillis`
    uint32_t updateIntervalMs = 500;
};

/// The record as it was at the first call. The name is "Unknown" when the system does not tell it.
const ProcessorRecord& GetProcessorRecord();

}  // namespace zantobase
