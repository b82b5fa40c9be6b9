#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zantobase {

/// The header of an HTTP answer, collected as it arrives. One thread uses an object at a time.
class CHttpHeaderFields {
public:
    /// Takes lines that end with CR LF and ignores what follows the last one. A field shows once
    /// the next line has told that it does not go on. A line behind the empty one starts afresh.
    void Parse(std::string_view text);

    /// Takes one unfolded line. False for a field without a name or a value, which is dropped.
    bool ParseLine(std::string_view line);

    /// The value of the last field of that name, in any letter case; "" when there is none.
    std::string GetValue(std::string_view name) const;

    /// The content type without its parameters.
    std::string GetMimeType() const;

    /// The first line that is no field, such as "HTTP/1.1 200 OK".
    std::string GetProtocolLine() const { return m_protocolLine; }

    void Clear() { *this = {}; }

private:
    void TakeLine(std::string_view line);

    std::map<std::string, std::string> m_fields;  ///< By lower-case name.
    std::string m_protocolLine;
    std::string m_pendingLine;
    bool m_complete = false;
};

}  // namespace zantobase
