#include "base/utils/DiskId.h"

#include <gmock/gmock.h>

namespace zantobase {
namespace {

using testing::AllOf;
using testing::HasSubstr;

platform::IdentifyBlock MakeBlock(std::string serial, std::string model) {
    platform::IdentifyBlock words{};
    const auto put = [&](size_t first, std::string& text, size_t length) {
        text.resize(length, ' ');
        for (size_t i = 0; i < length; i += 2) {
            words[first + i / 2] = text[i] << 8 | text[i + 1];
        }
    };
    put(10, serial, 20);
    put(27, model, 40);
    words[0] = 1 << 6;
    words[83] = 1 << 10;
    words[102] = 1;
    return words;
}

TEST(DiskId, TheFirstValidSerialWins) {
    CDiskId probe;
    testing::internal::CaptureStdout();
    probe.DecodeIdentify(0, MakeBlock("", "Blank"));
    probe.DecodeIdentify(3, MakeBlock("    00000000000001-B", "Maxtor X1"));
    EXPECT_FALSE(probe.DecodeDescriptor(4, {.serial = "LATER"}));
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                AllOf(HasSubstr("Drive 3 - Secondary Controller - Slave drive"), HasSubstr(": [Maxtor X1]\n"),
                      HasSubstr(": Fixed\n"), HasSubstr(": 2199023255552 bytes\n")));
    EXPECT_EQ(probe.GetSerial(), "00000000000001-B");
    EXPECT_EQ(probe.GetComputerId(), 400'000'021);
}

TEST(DiskId, ADescriptorsSerialIsNotSwapped) {
    CDiskId probe;
    EXPECT_TRUE(probe.DecodeDescriptor(0, {.product = "WDC X2", .serial = "  WD-WX12345"}));
    EXPECT_EQ(probe.GetSerial(), "WD-WX12345");
    EXPECT_EQ(probe.GetComputerId(), 500'012'345);
}

TEST(DiskId, DecodesDescriptorTexts) {
    EXPECT_EQ(CDiskId::DecodeDescriptorText("    42413231", /*swapPairs=*/true), "AB12");
    EXPECT_EQ(CDiskId::DecodeDescriptorText("XYZ", /*swapPairs=*/true), "YX");
    EXPECT_EQ(CDiskId::DecodeDescriptorText("50026B72", /*swapPairs=*/false), "50026B72");
    EXPECT_EQ(CDiskId::DecodeDescriptorText("X\x01", /*swapPairs=*/false), "");
}

}  // namespace
}  // namespace zantobase
