#include "base/utils/DigestMD5.h"

#include <gtest/gtest.h>

namespace zantobase {
namespace {

TEST(DigestMD5, GivesOneUpperCaseDigestOfAllPieces) {
    EXPECT_EQ(CDigestMD5().GetHexDigest(), "D41D8CD98F00B204E9800998ECF8427E");

    CDigestMD5 digest;
    digest.Append("message ");
    digest.Append("digests", 6);
    EXPECT_EQ(digest.GetHexDigest(), "F96B697D7CB7938D525A2F31AAF161D0");
    digest.Append("more");
    EXPECT_EQ(digest.GetHexDigest(), "");
}

}  // namespace
}  // namespace zantobase
