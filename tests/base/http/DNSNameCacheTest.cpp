/*
 * Fills and reads one name cache through static functions, so entries outlive the test that made
 * them. The two tests therefore use different names.
 */
#include "base/http/DNSNameCache.h"

#include <gmock/gmock.h>

#include "tests/support/CapturedLog.h"

namespace zantobase {
namespace {

TEST(DNSNameCache, CachesNamesButNotAddresses) {
    std::string ip;
    // An address in short form is expanded, its last part filling the remaining bytes: 127.1
    // becomes 127.0.0.1. It needs no cache entry.
    ASSERT_TRUE(CDNSNameCache::Lookup("127.1", ip));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_FALSE(CDNSNameCache::GetCached("127.1", ip));

    ASSERT_TRUE(CDNSNameCache::Lookup("localhost", ip));
    EXPECT_TRUE(CDNSNameCache::GetCached("localhost", ip));
    EXPECT_EQ(ip, "127.0.0.1");

    CDNSNameCache::Add("attic.invalid", "10.1.2.3");
    ASSERT_TRUE(CDNSNameCache::Lookup("attic.invalid", ip));
    EXPECT_EQ(ip, "10.1.2.3");
}

TEST(DNSNameCache, AnUnknownNameIsLoggedAndNotCached) {
    const testsupport::CapturedLog log;
    std::string ip = "untouched";
    EXPECT_FALSE(CDNSNameCache::Lookup("cellar.invalid", ip));
    // A failed lookup must leave the caller's string alone as well.
    EXPECT_FALSE(CDNSNameCache::GetCached("cellar.invalid", ip));
    EXPECT_EQ(ip, "untouched");
    EXPECT_THAT(log.Text(), testing::HasSubstr("warning: Unable to lookup host: 'cellar.invalid'"));
}

}  // namespace
}  // namespace zantobase
