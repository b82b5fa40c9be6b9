#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

/// One HTTP/1.1 answer; "200 OK" until told otherwise.
class CHttpResponse {
public:
    /// The reason phrase comes from `HttpStatusTable`.
    void SetStatus(std::string_view code);
    /// A value with a line break in it is written empty: it may come from the client, and must not add lines
    /// of its own to the answer.
    void SetHeader(std::string name, std::string value);
    void SetBody(std::string body) { m_body = std::move(body); }

    /// The answer as it is sent, with the headers in name order. Empty for a status that is not in the table.
    std::string ToString() const;

private:
    std::string m_body;
    std::string m_code = "200";
    std::string_view m_reason = "OK";
    std::map<std::string, std::string> m_headers;
};

namespace HttpStatusTable {

/// The reason phrase of a status code; empty for an unknown one.
std::string_view GetReason(std::string_view code);

}  // namespace HttpStatusTable
