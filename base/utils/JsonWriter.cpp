/*
 * Walks the value tree depth first and feeds it to a yajl generator, which collects the text in
 * its own buffer. Write owns the generator for one call, and WriteValue recurses through arrays
 * and objects. The first status other than ok ends the walk, passes up through the recursion as
 * false and makes the result an empty string, so callers do not get half a document.
 */
#include "base/utils/JsonWriter.h"

#include <yajl/yajl_gen.h>

#include <algorithm>
#include <memory>

#include "base/platform/Locale.h"

namespace zantobase {
namespace {

bool Ok(yajl_gen_status status) {
    return status == yajl_gen_status_ok;
}

bool WriteString(yajl_gen generator, const std::string& text) {
    return Ok(yajl_gen_string(generator, reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

}  // namespace

std::string CJsonWriter::Write(const CJsonValue& value, bool compact) {
    const std::unique_ptr<yajl_gen_t, decltype(&yajl_gen_free)> generator(yajl_gen_alloc(nullptr),
                                                                          yajl_gen_free);
    yajl_gen_config(generator.get(), yajl_gen_beautify, compact ? 0 : 1);
    yajl_gen_config(generator.get(), yajl_gen_indent_string, "\t");

    // yajl prints doubles through the C library, where the locale picks the decimal separator, and
    // a comma there would not be valid JSON.
    const platform::ScopedClassicLocale classic;
    const unsigned char* text = nullptr;
    size_t length = 0;
    if (!WriteValue(generator.get(), value) || !Ok(yajl_gen_get_buf(generator.get(), &text, &length))) {
        return {};
    }
    // The buffer belongs to the generator, so the text is copied before the generator is freed on
    // return.
    return {reinterpret_cast<const char*>(text), length};
}

bool CJsonWriter::WriteValue(yajl_gen generator, const CJsonValue& value) {
    const auto writeElement = [&](const CJsonValue& element) { return WriteValue(generator, element); };
    const auto writeMember = [&](const auto& member) {
        return WriteString(generator, member.first) && WriteValue(generator, member.second);
    };

    switch (value.Type()) {
        case TypeInteger:
        case TypeUnsigned: {
            // As text, because the generator's integers are signed.
            const std::string digits = value.AsString();
            // The digits go out without quotes, so 18446744073709551615, too large for a signed
            // 64-bit integer, is still a JSON number.
            return Ok(yajl_gen_number(generator, digits.data(), digits.size()));
        }
        case TypeBoolean:
            return Ok(yajl_gen_bool(generator, value.AsBoolean() ? 1 : 0));
        case TypeString:
            return WriteString(generator, value.AsString());
        case TypeDouble:
            return Ok(yajl_gen_double(generator, value.AsDouble()));
        case TypeArray:
            // The && chain fixes the order of opening, elements and closing, and all_of stops at
            // the first element that fails.
            return Ok(yajl_gen_array_open(generator)) &&
                   std::all_of(value.Elements().begin(), value.Elements().end(), writeElement) &&
                   Ok(yajl_gen_array_close(generator));
        case TypeObject:
            return Ok(yajl_gen_map_open(generator)) &&
                   std::all_of(value.Members().begin(), value.Members().end(), writeMember) &&
                   Ok(yajl_gen_map_close(generator));
        default:
            return Ok(yajl_gen_null(generator));
    }
}

}  // namespace zantobase
