#include "base/utils/Base64.h"

#include <gtest/gtest.h>

namespace zantobase {
namespace {

using namespace std::string_literals;

TEST(Base64, Decodes) {
    const std::pair<const char*, std::string> cases[] = {
        {"", ""},
        {"YWJjZGVmZ2hpamts", "abcdefghijkl"},
        {"YWI=", "ab"},
        {"YQ", "a"},
        {"AP/+", "\0\xFF\xFE"s},
        {"YWJj=YWJj", "abc"},
        {"=YWJj", ""},
        {"YWJjZ", "abcd"},    // A lone last character gives a byte.
        {"YW\nj", "ao\xE3"},  // A foreign character is not skipped.
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(CBase64::Decode(text), bytes) << text;
    }
}

}  // namespace
}  // namespace zantobase
