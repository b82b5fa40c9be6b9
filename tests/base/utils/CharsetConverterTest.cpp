#include "base/utils/CharsetConverter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zantobase {
namespace {

using namespace std::string_literals;

TEST(CharsetConverter, ConvertsBothWaysWithoutAddingOrLosingNuls) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"", u""}, {"Aé", u"Aé"}, {"影🎬", u"影🎬"}, {"a\0b\0"s, u"a\0b\0"s}};
    for (const auto& [utf8, wide] : cases) {
        std::u16string toWide = u"old";
        EXPECT_TRUE(CCharsetConverter::Utf8ToWideDirect(utf8, toWide, true));
        EXPECT_EQ(toWide, wide);
        std::string toUtf8 = "old";
        EXPECT_TRUE(CCharsetConverter::WideToUtf8(wide, toUtf8, true));
        EXPECT_EQ(toUtf8, utf8);
    }
}

TEST(CharsetConverter, LongTextsSurviveChunksAndAGrowingOutput) {
    std::string utf8;
    std::u16string expected;
    for (int i = 0; i < 500; ++i) {
        utf8 += "影🎬";
        expected += u"影🎬";
    }
    std::u32string utf32;
    EXPECT_TRUE(CCharsetConverter::Utf8ToUtf32(utf8, utf32, true));
    std::u16string wide;
    EXPECT_TRUE(CCharsetConverter::Utf32ToWide(utf32, wide, true));
    EXPECT_EQ(wide, expected);
    std::string back;
    EXPECT_TRUE(CCharsetConverter::WideToUtf8(wide, back, true));
    EXPECT_EQ(back, utf8);
}

TEST(CharsetConverter, SkipsOrRefusesInvalidSequences) {
    for (const char* broken : {"a\xFFz", "a\xE5\xBDz", "az\xE5\xBD", "a\xED\xA0\x80z", "a\xC0\xAFz"}) {
        std::u16string wide;
        EXPECT_TRUE(CCharsetConverter::Utf8ToWideDirect(broken, wide, false));
        EXPECT_EQ(wide, u"az");
        EXPECT_FALSE(CCharsetConverter::Utf8ToWideDirect(broken, wide, true));
        EXPECT_EQ(wide, u"");
        std::string valid;
        EXPECT_TRUE(CCharsetConverter::Utf8ToUtf8(broken, valid));
        EXPECT_EQ(valid, "az");
    }
    std::string utf8;
    EXPECT_TRUE(CCharsetConverter::WideToUtf8(std::u16string{u'a', 0xD800, u'é'}, utf8, false));
    EXPECT_EQ(utf8, "aé");
}

TEST(CharsetConverter, SystemCodePageHoldsEveryLetterInTheCLocale) {
    std::string text = "Amélie \xFF影";
    EXPECT_TRUE(CCharsetConverter::Utf8ToSystemCharset(text));
    EXPECT_EQ(text, "Amélie 影");
}

TEST(CharsetConverter, ReachesEntriesByIndex) {
    std::string output;
    EXPECT_TRUE(CCharsetConverter::ConvertWith(10, "\0A\0\xE9"s, output));
    EXPECT_EQ(output, "Aé");
    EXPECT_TRUE(CCharsetConverter::ConvertWith(14, "A\0\xE9\0"s, output));
    EXPECT_EQ(output, "Aé");
    EXPECT_FALSE(CCharsetConverter::ConvertWith(15, "a", output));
    EXPECT_EQ(output, "");
    EXPECT_FALSE(CCharsetConverter::ConvertWith(-1, "a", output));
}

TEST(CharsetConverter, PutsEachLineIntoDisplayOrder) {
    EXPECT_EQ(CCharsetConverter::Utf8ToWideBiDi("\u05D0\u05D1 x\n\nab \u05D0\u05D1\n"),
              u"x \u05D1\u05D0\n\nab \u05D1\u05D0\n");
    EXPECT_EQ(CCharsetConverter::Utf8ToWideBiDi("a\u200Eb"), u"ab");

    std::u16string wide;
    EXPECT_TRUE(CCharsetConverter::Utf8ToWide("", wide, true));
    EXPECT_FALSE(CCharsetConverter::Utf8ToWide("\u200E", wide, true));
    EXPECT_TRUE(CCharsetConverter::Utf8ToWide("\u05D0\u05D1", wide, false));
    EXPECT_EQ(wide, u"\u05D0\u05D1");
}

TEST(CharsetConverter, ThreadsShareAnEntry) {
    std::vector<std::jthread> threads;
    for (const char letter : {'a', 'b', 'c', 'd'}) {
        threads.emplace_back([letter] {
            for (int i = 0; i < 200; ++i) {
                ASSERT_EQ(CCharsetConverter::Utf8ToWideBiDi(std::string(99, letter)),
                          std::u16string(99, letter));
            }
        });
    }
}

}  // namespace
}  // namespace zantobase
