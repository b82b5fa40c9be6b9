/*
 * Parses the input as a whole header block and then, on the same object, as a single line.
 */
#include "Fuzz.h"
#include "base/http/HttpHeaderFields.h"

void Fuzz(const std::string& input) {
    zantobase::CHttpHeaderFields fields;
    fields.Parse(input);
    const std::string type = fields.GetMimeType();
    Require(type.find(';') == std::string::npos, "a MIME type has no parameters");
    fields.GetValue("Content-Range");
    fields.ParseLine(input);
}
