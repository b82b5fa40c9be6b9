/*
 * Compares the reported machine data with the sandbox's only address and the system's own count of
 * online processors.
 */
#include "base/utils/SystemInfo.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include "tests/support/Sandbox.h"

namespace zantobase {
namespace {

TEST(SystemInfo, DescribesThisMachine) {
    EXPECT_THAT(GetLocalIPv4Addresses(), testing::ElementsAre(testsupport::kSandboxAddress));
    const ProcessorRecord& processor = GetProcessorRecord();
    EXPECT_EQ(std::ssize(processor.logicalProcessors), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GT(processor.total.user, 0U);
#ifdef __x86_64__
    EXPECT_NE(processor.name, "Unknown");
    // SSE2 belongs to the x86-64 baseline, so every such processor has it.
    EXPECT_NE(processor.features & platform::kFeatureSse2, 0U);
#endif
}

}  // namespace
}  // namespace zantobase
