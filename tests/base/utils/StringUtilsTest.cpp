/*
 * Covers the text helpers: printf-style formatting in narrow and wide form, ASCII case folding,
 * clipping, splitting and number parsing. The two formatters are run on the same tables, so they
 * have to agree on every row. Most other tests fix what happens at the edges: empty separators,
 * positions past the end, broken UTF-8 and numbers too large for an int.
 */
#include "base/utils/StringUtils.h"

#include <gmock/gmock.h>

namespace zantobase::StringUtils {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(StringUtils, FormatsTextsOfAnyLength) {
    // With the 7 and the terminating null, the results take 2048, 2049 and 100,002 bytes.
    for (const size_t length : {2046, 2047, 100'000}) {
        const std::string text(length, 'x');
        EXPECT_EQ(Format("%s%d", text.c_str(), 7), text + "7");
    }
    EXPECT_EQ(FormatW(u"é%s %03d %lld %.1f 100%%", u"ü", 7, 1LL << 40, 2.5),
              u"éü 007 1099511627776 2.5 100%");
}

TEST(StringUtils, FormatsWideTextAsNarrow) {
    // Copies byte by byte, which is right for ASCII only; the formats and results below hold
    // nothing else.
    const auto widened = [](std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); };
    // Each row takes a leading part of the same arguments.
    const struct {
        // Handed on through data(), so it must view a null-terminated literal.
        std::string_view format;
        std::string_view expected;
    } cases[] = {
        {"a%cb %d", "axb 5"},
        {"[%3c][%-3d][%4s][%.1f]", "[  x][5  ][  ab][2.5]"},
        {"[%-3c][%+03d][%-4.1s][%e]", "[x  ][+05][a   ][2.500000e+00]"},
        {"%c%%%#x%.5s%F", "x%0x5ab2.500000"},
        {"%c%d%s%.1f[%Lf|%d]", "x5ab2.5[2.500000|7]"},
        {"%c%d%s%.1f[%.1Le|%d|%Ld|%qx]", "x5ab2.5[2.5e+00|7|1099511627776|ffffffffffffffff]"},
    };
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(format);
        // An argument read with the wrong size would spoil those after it: in the last row, %.1Le
        // must take the whole long double for %d to find 7.
        EXPECT_EQ(Format(format.data(), 'x', 5, "ab", 2.5, 2.5L, 7, 1LL << 40, -1LL), expected);
        EXPECT_EQ(FormatW(widened(format).c_str(), 'x', 5, u"ab", 2.5, 2.5L, 7, 1LL << 40, -1LL),
                  widened(expected));
    }
    // The negative width -3 aligns to the left, as the flag would, and the negative precision
    // counts as none given.
    EXPECT_EQ(Format("%*d|%-*s|%.*s|%.*d", 3, 7, -3, "ab", 1, "ab", -1, 5), "  7|ab |a|5");
    EXPECT_EQ(FormatW(u"%*d|%-*s|%.*s|%.*d", 3, 7, -3, u"ab", 1, u"ab", -1, 5), u"  7|ab |a|5");
    // Widths count wide characters, not the bytes of UTF-8.
    EXPECT_EQ(FormatW(u"%3s|%-2c|", u"ü", u'é'), u"  ü|é |");
    // A null text is printed, not read.
    const char* const volatile none = nullptr;
    // The substitute text appears whole or not at all: a precision of 3 can't hold its six
    // characters and prints nothing, while 7.6 pads it to seven.
    EXPECT_EQ(Format("%s|%.3s|%7.6s", none, none, none), "(null)|| (null)");
    EXPECT_EQ(FormatW(u"%s|%.3s|%7.6s", nullptr, nullptr, nullptr), u"(null)|| (null)");
}

TEST(StringUtils, FoldsOnlyAscii) {
    // The bracket comes right after Z in ASCII, so it checks the upper end of the folded range.
    EXPECT_EQ(Lowered("AÉZ["), "aÉz[");
    EXPECT_TRUE(EqualsNoCase("abc", "ABC"));
    EXPECT_FALSE(EqualsNoCase("abc", "ab"));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    // The longer text sorts first here, because the lead byte of é ranks below the end of the
    // other text.
    EXPECT_LT(CompareNoCase("aé", "A"), 0);
}

TEST(StringUtils, ClipsTrimsAndReplaces) {
    // A start past the end gives an empty piece and counts that are too large are cut down, so the
    // parts are nothing, bc, abc and a.
    EXPECT_EQ(Mid("abc", 4, 1) + Mid("abc", 1, 9) + Right("abc", 9) + Left("abc", 1), "bcabca");
    std::string text = "\v aaa\xA0 \r\n";
    // Trim changes the text itself, and the calls below go on from that. The byte 0xA0 doesn't
    // count as white space.
    EXPECT_EQ(Trim(text), "aaa\xA0");
    // Inserted text isn't searched again; otherwise replacing a with aa would never end.
    EXPECT_EQ(Replace(text, "a", "aa"), 3U);
    EXPECT_EQ(Replace(text, "", "x"), 0U);
    EXPECT_EQ(text, "aaaaaa\xA0");
    EXPECT_EQ(TrimRight(text, "a\xA0"), "");
}

TEST(StringUtils, SplitsWithoutEmptyPieces) {
    EXPECT_THAT(Split(",,a,,b,", ","), ElementsAre("a", "b"));
    // The separator ends a piece only as a whole, so a-b stays together, yet the single dash at
    // the very start is skipped.
    EXPECT_THAT(Split("-a-b -c", " -"), ElementsAre("a-b", "c"));
    EXPECT_THAT(Split("abc", ""), IsEmpty());
    std::vector<std::string> tokens{"kept"};
    // Here each character of the last argument separates on its own, and the pieces are added to
    // what the vector already holds.
    Tokenize(" a,  b", tokens, " ,");
    EXPECT_THAT(tokens, ElementsAre("kept", "a", "b"));
    // The last character lacks its third byte; neither it nor the z after it is returned.
    EXPECT_THAT(SplitUtf8Chars("aé海\xE6\xB5z"), ElementsAre("a", "é", "海"));
}

TEST(StringUtils, SeparatesTheScriptsOfATitle) {
    // Digits go with the native part and the fullwidth colon turns into a blank. Returning to
    // Latin after native text makes a title inseparable, though both parts are still filled.
    // Digits alone fill neither part.
    const struct {
        const char *title, *native, *latin;
        bool separable;
    } cases[] = {
        {"Salt 盐路", "盐路", "Salt ", true},
        {"12 盐路2：Salt", "12盐路2 ", " Salt", true},
        {"Salt 盐 Road", "盐 ", "Salt Road", false},
        {"2012", "", "", true},
    };
    for (const auto& expected : cases) {
        std::string native;
        std::string latin;
        EXPECT_EQ(SplitLatinAndNative(expected.title, native, latin), expected.separable) << expected.title;
        EXPECT_EQ(native, expected.native);
        EXPECT_EQ(latin, expected.latin);
    }
}

TEST(StringUtils, FindsFolderOnlyAtAWordStart) {
    // The word may be followed by more letters but not preceded by one. Offsets count bytes: ×
    // takes two and is no letter, whereas é is one and blocks the match.
    const std::pair<const char*, int> cases[] = {{"Folders", 0}, {"my-folder", 3}, {"12folder", 2},
                                                 {"×folder", 2}, {"myfolder", -1}, {"éfolder", -1},
                                                 {"", -1}};
    for (const auto& [text, offset] : cases) {
        EXPECT_EQ(FindWordFolder(text), offset) << text;
    }
}

TEST(StringUtils, ReadsALeadingInt) {
    // Reading skips leading blanks and stops at the first character that is no digit. A value one
    // above the largest int gives 0 and is not clamped.
    const std::pair<const char*, int> cases[] = {
        {" 8080x", 8080}, {"-5", -5}, {"+-5", 0}, {"2147483648", 0}, {"", 0}};
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(ConvertStringToInt(text), number) << text;
    }
}

}  // namespace
}  // namespace zantobase::StringUtils
