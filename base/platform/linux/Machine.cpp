#include "base/platform/Machine.h"

#include <sstream>
#include <utility>

#include "base/platform/Files.h"

namespace platform {
namespace {

/// The kernel's names for the bits. SSE includes the MMX extensions.
constexpr std::pair<const char*, uint32_t> kFeatureNames[] = {
    {"mmx", kFeatureMmx},
    {"mmxext", kFeatureMmxExtensions},
    {"sse", kFeatureSse | kFeatureMmxExtensions},
    {"sse2", kFeatureSse2},
    {"pni", kFeatureSse3},
    {"ssse3", kFeatureSsse3},
    {"sse4_1", kFeatureSse41},
    {"sse4_2", kFeatureSse42},
    {"3dnow", kFeature3dNow},
    {"3dnowext", kFeature3dNowExtensions},
};

/// The value of the first "name : value" line.
std::string Field(const std::string& text, const std::string& name) {
    const size_t separator = text.find(": ", text.find("\n" + name));
    if (separator == std::string::npos) {
        return {};
    }
    const size_t start = separator + 2;
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

ProcessorFacts ReadProcessorFacts() {
    const std::string description = ReadWholeFile("/proc/cpuinfo").value_or("");
    ProcessorFacts facts{.name = Field(description, "model name")};

    const std::string flags = " " + Field(description, "flags") + " ";
    for (const auto& [name, bits] : kFeatureNames) {
        if (flags.find(" " + std::string(name) + " ") != std::string::npos) {
            facts.features |= bits;
        }
    }

    std::istringstream statistics(ReadWholeFile("/proc/stat").value_or(""));
    statistics.imbue(std::locale::classic());
    for (std::string label, rest; statistics >> label && label.starts_with("cpu");
         std::getline(statistics, rest)) {
        ProcessorTimes& times = label == "cpu" ? facts.total : facts.logicalProcessors.emplace_back();
        uint64_t lowPriority = 0;
        statistics >> times.user >> lowPriority >> times.kernel >> times.idle;
        times.user += lowPriority;
    }
    return facts;
}

}  // namespace platform
