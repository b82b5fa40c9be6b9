#include "base/utils/SystemInfo.h"

#include "base/platform/Sockets.h"
#include "base/utils/ElapsedTime.h"

namespace zantobase {
namespace {

ProcessorRecord ReadProcessorRecord() {
    ProcessorRecord record{platform::ReadProcessorFacts()};
    if (record.name.empty()) {
        record.name = "Unknown";
    }
    record.sampleTime = GetElapsedMillis();
    return record;
}

}  // namespace

std::vector<std::string> GetLocalIPv4Addresses() {
    return platform::LocalIPv4Addresses();
}

const ProcessorRecord& GetProcessorRecord() {
    static const ProcessorRecord record = ReadProcessorRecord();
    return record;
}

}  // namespace zantobase
