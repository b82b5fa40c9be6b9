#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <thread>

#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"
#include "tests/support/DecimalCommaLocale.h"

namespace zantobase {
namespace {

std::string Rewrite(const std::string& text) {
    return CJsonWriter::Write(CJsonReader::Parse(text), /*compact=*/true);
}

std::string Nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonText, KeepsTheFirstCompleteValue) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"b":[1,true,null,{}], /* note */ "a":"\u00e9\u0000/"})",
         R"({"a":"é\u0000/","b":[1,true,null,{}]})"},
        {R"({"a":1,"a":2} x)", R"({"a":2})"},
        {"[0.1,5.0,1e2]", "[0.10000000149011611938,5.0,100.0]"},
        {"5\n", "5"},
        {"5", "null"},
        {"", "null"},
        {R"({"a":{"b":1})", "null"},
        {R"({"a":12345678901234567890})", "null"},
        {"[\"\xFF\"]", "null"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Rewrite(text), expected) << text;
    }
}

TEST(JsonText, BoundsNesting) {
    EXPECT_TRUE(CJsonReader::Parse(Nested(512)).IsArray());
    EXPECT_TRUE(CJsonReader::Parse(Nested(513)).IsNull());
    EXPECT_TRUE(CJsonReader::Parse(Nested(1'000'000)).IsNull());
    EXPECT_EQ(Rewrite(Nested(127)), Nested(127));
    EXPECT_EQ(Rewrite(Nested(128)), "");
}

TEST(JsonText, WritesWhatTheReaderCannotGive) {
    CJsonValue value;
    value["big"] = UINT64_MAX;
    value["wide"].Append(std::u16string(u"x"));
    EXPECT_EQ(CJsonWriter::Write(value, /*compact=*/false),
              "{\n\t\"big\": 18446744073709551615,\n\t\"wide\": [\n\t\tnull\n\t]\n}\n");
    value["wide"].Append(std::nan(""));
    EXPECT_EQ(CJsonWriter::Write(value, /*compact=*/true), "");
}

TEST(JsonText, IgnoresAndKeepsTheHostsLocale) {
    const testsupport::DecimalCommaLocale locale;
    EXPECT_EQ(Rewrite("[7.5]"), "[7.5]");
    EXPECT_EQ(CJsonValue("7.5").AsFloat(), 7.5);
    EXPECT_EQ(CJsonValue(7.5).AsString(), "7.5");
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");

    // Not even for the time of a write or a parse may the host's other threads see another locale.
    CJsonValue numbers(TypeArray);
    for (int i = 0; i < 100'000; ++i) {
        numbers.Append(i + 0.5);
    }
    std::atomic<bool> done = false;
    const std::jthread json([&] {
        CJsonReader::Parse(CJsonWriter::Write(numbers, /*compact=*/true));
        done = true;
    });
    int decimalPoints = 0;
    do {
        char text[8];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        decimalPoints += text[1] == '.' ? 1 : 0;
    } while (!done);
    EXPECT_EQ(decimalPoints, 0);
}

}  // namespace
}  // namespace zantobase
