/*
 * Parses option strings into key and value pairs, merges them and writes them back in key order,
 * with the leading character last given in a string.
 */
#include "base/utils/UrlOptions.h"

#include <gmock/gmock.h>

#include "tests/support/CapturedLog.h"

namespace zantobase {
namespace {

using testing::HasSubstr;

TEST(UrlOptions, ParsesPairsAndWritesThemInKeyOrder) {
    CUrlOptions options;
    EXPECT_EQ(options.GetOptionsString(true), "");
    // Empty and nameless pairs are dropped, and the later b replaces the earlier one. Only the
    // first = splits a pair, so the second belongs to the value.
    options.AddOptions("b=old&&a&=lost&b=x+y=z&B%26=1");
    EXPECT_EQ(options.GetOptionsString(true), "?B%26=1&a&b=x%20y%3dz");

    CJsonValue value;
    EXPECT_TRUE(options.GetOption("b", value));
    EXPECT_EQ(value.AsString(), "x y=z");
    options.RemoveOption("b");
    EXPECT_FALSE(options.GetOption("b", value));
}

TEST(UrlOptions, StoresTypedValuesAndMergesWithoutReplacing) {
    CUrlOptions options;
    options.AddOption("flag", true);
    options.AddOption("number", -3);
    options.AddOption("text", "t");
    // A null text stores no option at all.
    options.AddOption("null", static_cast<const char*>(nullptr));
    CUrlOptions other;
    other.AddOptions(";text=other&more=m");
    // Existing keys win, so text stays t, and the leading semicolon of the other set isn't taken
    // over.
    options.AddOptions(other);
    EXPECT_EQ(options.GetOptionsString(true), "?flag=true&more=m&number=-3&text=t");
}

TEST(UrlOptions, WarnsWhenTheSeparatorChanges) {
    const testsupport::CapturedLog log;
    CUrlOptions options;
    options.AddOptions("#a=1");
    // Repeating the same leading character is no change and must not warn.
    options.AddOptions("#b=2");
    EXPECT_THAT(log.Text(), Not(HasSubstr("overrided")));
    options.AddOptions(";c=3");
    EXPECT_THAT(log.Text(), HasSubstr("original leading str # overrided by ;"));
    EXPECT_EQ(options.GetOptionsString(true), ";a=1&b=2&c=3");
}

}  // namespace
}  // namespace zantobase
