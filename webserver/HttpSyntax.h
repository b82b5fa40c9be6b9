#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kHttpLineEnd = "\r\n";
inline constexpr std::string_view kHttpHeadEnd = "\r\n\r\n";

/// One header line, as views into it.
struct HttpHeader {
    std::string_view name;
    std::string_view value;  ///< without the blanks and tabs in front of it

    /// Nothing for a line without a colon.
    static std::optional<HttpHeader> Parse(std::string_view line);
};

/// Appends one header line to a message that is being written.
void AppendHttpHeader(std::string& message, std::string_view name, std::string_view value);

/// Ends a message's head, with "Content-Length" unless the body is empty, and appends the body.
void AppendHttpBody(std::string& message, std::string_view body);
