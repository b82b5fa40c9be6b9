#include "base/http/CircularBuffer.h"

#include <gtest/gtest.h>

namespace zantobase {
namespace {

std::string Take(CCircularBuffer& ring, uint32_t count) {
    std::string bytes(count, '?');
    return ring.ReadData(bytes.data(), count) ? bytes : "refused";
}

TEST(CircularBuffer, WrapsAroundAndNeverMovesAPart) {
    CCircularBuffer ring;
    ring.Create(10);
    ASSERT_TRUE(ring.WriteData("......", 6));
    ASSERT_TRUE(ring.SkipBytes(6));
    ASSERT_TRUE(ring.WriteData("abcdefgh", 8));

    EXPECT_FALSE(ring.WriteData("xyz", 3));
    EXPECT_EQ(Take(ring, 9), "refused");
    EXPECT_FALSE(ring.SkipBytes(9));
    EXPECT_FALSE(ring.SkipBytes(-1));

    EXPECT_EQ(Take(ring, 5), "abcde");
    ASSERT_TRUE(ring.WriteData("1234567", 7));
    EXPECT_EQ(ring.GetFreeSpace(), 0u);
    EXPECT_EQ(Take(ring, 10), "fgh1234567");
}

TEST(CircularBuffer, ClearKeepsTheStorageAndDestroyDoesNot) {
    CCircularBuffer ring;
    ring.Create(4);
    ASSERT_TRUE(ring.WriteData("abc", 3));
    ring.Clear();
    EXPECT_EQ(ring.GetFreeSpace(), 4u);

    ring.Destroy();
    EXPECT_FALSE(ring.WriteData("a", 1));
    EXPECT_EQ(Take(ring, 0), "");
}

}  // namespace
}  // namespace zantobase
