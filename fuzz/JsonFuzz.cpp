/*
 * Parses the input as JSON, converts the values of the whole tree and checks the round trip
 * through the writer.
 */
#include "Fuzz.h"
#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"

using namespace zantobase;

namespace {

void ConvertAll(const CJsonValue& value) {
    value.AsInteger();
    value.AsUnsignedInteger();
    value.AsFloat();
    value.AsBoolean();
    value.AsString();
    for (const CJsonValue& element : value.Elements()) {
        ConvertAll(element);
    }
    for (const auto& member : value.Members()) {
        ConvertAll(member.second);
    }
}

}  // namespace

void Fuzz(const std::string& input) {
    const CJsonValue value = CJsonReader::Parse(input);
    ConvertAll(value);
    const std::string text = CJsonWriter::Write(value, /*compact=*/true);
    const CJsonValue again = CJsonReader::Parse(CJsonWriter::Write(value, /*compact=*/false));
    // Compares compact text with compact text, so the non-compact form in between must lose
    // nothing. An empty first text is let through unchecked.
    Require(text.empty() || CJsonWriter::Write(again, /*compact=*/true) == text,
            "what is written reads back");
}
