#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum ProcessorFeature : uint32_t {
    kFeatureMmx = 0x001,
    kFeatureMmxExtensions = 0x002,
    kFeatureSse = 0x004,
    kFeatureSse2 = 0x008,
    kFeatureSse3 = 0x010,
    kFeatureSsse3 = 0x020,
    kFeatureSse41 = 0x040,
    kFeatureSse42 = 0x080,
    kFeature3dNow = 0x100,
    kFeature3dNowExtensions = 0x200,
};

/// Time spent since the machine started, in the system's ticks.
struct ProcessorTimes {
    uint64_t idle = 0;
    uint64_t kernel = 0;
    uint64_t user = 0;
};

struct ProcessorFacts {
    std::string name;       ///< empty when the system does not tell
    uint32_t features = 0;  ///< `ProcessorFeature` bits
    ProcessorTimes total;
    std::vector<ProcessorTimes> logicalProcessors;
};

ProcessorFacts ReadProcessorFacts();

}  // namespace platform
