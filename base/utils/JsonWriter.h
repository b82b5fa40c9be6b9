#pragma once

#include <string>

#include "base/utils/JsonValue.h"

struct yajl_gen_t;

namespace zantobase {

/// `CJsonValue` to JSON text.
class CJsonWriter {
public:
    /// The text, compact or indented with tabs, with members in key order. Empty when the value holds a NaN
    /// or an infinity or is nested more than 127 deep. Any thread; the locale plays no part.
    static std::string Write(const CJsonValue& value, bool compact);

private:
    static bool WriteValue(yajl_gen_t* generator, const CJsonValue& value);
};

}  // namespace zantobase
