#include "base/utils/JsonValue.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/utils/JsonReader.h"

namespace zantobase {
namespace {

TEST(JsonValue, ConvertsBetweenTypes) {
    const struct {
        CJsonValue value;
        int64_t integer;
        float number;
        bool flag;
        const char* text;
    } cases[] = {
        {-1, -1, -1, true, "-1"},
        {true, 0, 7, true, "true"},
        {-3.9, -3, -3.9F, true, "-3.9"},
        {1e300, INT64_MAX, HUGE_VALF, true, "1e+300"},
        {"", 0, 0, false, ""},
        {"0", 0, 0, false, "0"},
        {"false", 0, 7, false, "false"},
        {"False", 0, 7, true, "False"},
        {"+12abc", 12, 7, true, "+12abc"},
        {" 1.5\t\n", 1, 1.5, true, " 1.5\t\n"},
        {"   ", 0, 7, true, "   "},
        {"9223372036854775808", 0, 0x1p63F, true, "9223372036854775808"},
        {std::u16string(u"42"), 42, 42, true, "fallback"},
        {TypeArray, 0, 7, false, "fallback"},
        {TypeNull, 0, 7, false, "fallback"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.text);
        EXPECT_EQ(expected.value.AsInteger(), expected.integer);
        EXPECT_EQ(expected.value.AsFloat(7), expected.number);
        EXPECT_EQ(expected.value.AsBoolean(), expected.flag);
        EXPECT_EQ(expected.value.AsString("fallback"), expected.text);
    }
    EXPECT_EQ(CJsonValue("18446744073709551615").AsUnsignedInteger(), UINT64_MAX);
    EXPECT_EQ(CJsonValue(0x1p63).AsUnsignedInteger(), uint64_t{1} << 63);
}

TEST(JsonValue, MissesAndTheirCopiesAreReadOnly) {
    CJsonValue array(TypeArray);
    array["key"] = 5;
    array[0] = 5;
    CJsonValue::ConstNull["key"].Append(5);
    CJsonValue::ConstNull.Release();
    EXPECT_EQ(array.Size(), 0U);
    EXPECT_EQ(CJsonValue::ConstNull.Type(), TypeConstNull);

    const CJsonValue object(TypeObject);
    CJsonValue copy = object["a"]["b"][3];
    copy = 5;
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(object.Size(), 0U);
}

TEST(JsonValue, TakesItselfOrAPartOfItself) {
    CJsonValue value = CJsonReader::Parse(R"({"a":{"b":["a text too long to be stored in place"]}})");
    const CJsonValue& same = value;
    value = same;
    value = value["a"];
    value = std::move(value["b"]);
    for (int i = 0; i < 20; ++i) {
        value.Append(value[0]);
    }
    EXPECT_EQ(value[20].AsString(), "a text too long to be stored in place");

    const CJsonValue copy = value;
    value.Clear();
    EXPECT_TRUE(value.IsArray() && value.Size() == 0);
    EXPECT_EQ(copy.Size(), 21U);
}

}  // namespace
}  // namespace zantobase
