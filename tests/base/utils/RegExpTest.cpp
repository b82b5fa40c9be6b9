/*
 * Searches through CRegExp: a pattern is compiled, a text is searched, and the groups or a
 * replacement template are then read from the last match. Find gives a byte offset or -1, and a
 * failed search leaves no match behind. The last two tests start from a ready CRegExpPattern
 * instead, one of them on four threads at once.
 */
#include "base/utils/RegExp.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "tests/support/CapturedLog.h"

namespace zantobase {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;

TEST(RegExp, FindsTheMatchAndItsGroups) {
    CRegExp search;
    ASSERT_TRUE(search.Compile(R"((z)?(\d+)x)"));
    EXPECT_EQ(search.Find("ab12x"s), 2);
    EXPECT_EQ(search.GetMatchStart(), 2);
    EXPECT_EQ(search.GetMatchText(0), "12x");
    EXPECT_EQ(search.GetMatchText(2), "12");
    // Group 1 exists but took no part in the match, 3 is past the pattern's two groups, and -1 and
    // 21 are further out of range.
    for (const int group : {-1, 1, 3, 21}) {
        EXPECT_EQ(search.GetMatchText(group), "") << group;
    }

    // The capital X defeats the match, and the failure also clears what the previous search found.
    EXPECT_EQ(search.Find("AB12X"), -1);
    EXPECT_EQ(search.GetMatchStart(), -1);
    EXPECT_EQ(search.GetMatchText(0), "");
    EXPECT_EQ(search.ExpandReplacement("text"), "");
}

TEST(RegExp, SearchesBytes) {
    CRegExp search(true);
    ASSERT_TRUE(search.Compile("a.b..c"));
    // The literal is split because A would otherwise extend the hex escape. The dots match the
    // newline and both bytes of é.
    EXPECT_EQ(search.Find("\xFF"
                          "A\nBéC"),
              1);
    const std::string withNul = "\0a b  c"s;
    // The string is searched beyond its null byte, while the pointer form below ends there and
    // sees an empty text.
    EXPECT_EQ(search.Find(withNul), 1);
    EXPECT_EQ(search.Find(withNul.c_str()), -1);
}

TEST(RegExp, MatchesWithMoreGroupsThanItKeeps) {
    std::string pattern;
    for (int i = 0; i < 25; ++i) {
        pattern += "(.)";
    }
    CRegExp search;
    ASSERT_TRUE(search.Compile(pattern));
    EXPECT_EQ(search.Find("abcdefghijklmnopqrstuvwxyz"), 0);
    // A group number takes at most two digits: \20 is t, \21 is no longer kept and gives nothing,
    // and \101 is group 10, j, followed by a plain 1.
    EXPECT_EQ(search.ExpandReplacement(R"(\20-\21-\101)"), "t--j1");
}

TEST(RegExp, ExpandsTemplates) {
    CRegExp search;
    ASSERT_TRUE(search.Compile(R"((\d+)x)"));
    ASSERT_EQ(search.Find("ab12x"), 2);
    EXPECT_EQ(search.ExpandReplacement(R"(\1-&-\0)"), "12-12x-12x");
    // An escaped & or backslash stands for itself, \n is just n, and the lone backslash at the end
    // is dropped.
    EXPECT_EQ(search.ExpandReplacement(R"(\&\\1\n\)"), R"(&\1n)");
}

TEST(RegExp, LogsItsFailures) {
    const testsupport::CapturedLog log;
    CRegExp search;
    // The nested repeats backtrack exponentially on a text that ends in b, so the limit of 100
    // stops the search with an error instead of a plain mismatch.
    ASSERT_TRUE(search.Compile("(*LIMIT_MATCH=100)(a+)+$"));
    EXPECT_EQ(search.Find("aaaaaaaaaaaaaaaaaaaab"), -1);
    EXPECT_EQ(search.Find(nullptr), -1);
    EXPECT_FALSE(search.Compile("a(b"));
    // The failed compilation has discarded the earlier pattern, so this search counts as
    // uncompiled.
    EXPECT_EQ(search.Find("a"), -1);

    EXPECT_THAT(log.Text(), HasSubstr("PCRE: Match limit reached"));
    EXPECT_THAT(log.Text(), HasSubstr("PCRE: Called without a string to match"));
    EXPECT_THAT(log.Text(), HasSubstr("Compilation failed at offset 3 in expression 'a(b'"));
    EXPECT_THAT(log.Text(), HasSubstr("PCRE: Called before compilation"));
}

TEST(RegExp, SharedPatternBacktracksBeyondTheMachineCodeStack) {
    EXPECT_EQ(CRegExp(CRegExpPattern("(a|b)*c")).Find(std::string(20'000, 'a') + "c"), 0);
}

TEST(RegExp, ThreadsShareAPattern) {
    const CRegExpPattern number(R"(N\d+)", true);
    // Declared after the pattern, so it is destroyed first and joins the threads while the pattern
    // they refer to still exists.
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&number, word = "n" + std::to_string(thread)] {
            for (int i = 0; i < 500; ++i) {
                CRegExp search(number);
                ASSERT_EQ(search.Find("a " + word), 2);
                ASSERT_EQ(search.GetMatchText(), word);
            }
        });
    }
}

}  // namespace
}  // namespace zantobase
