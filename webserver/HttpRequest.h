#pragma once

#include <map>
#include <string>
#include <string_view>

/// One HTTP request.
class CHttpRequest {
public:
    /// Fills a fresh request from one whole message. Any method and any version pass. False without a
    /// complete head, a request line of three words, or a query of "name" and "name=value" pieces.
    bool Parse(std::string_view text);

    /// The request written out again for the log: query and headers in name order, credentials masked.
    std::string ToString() const;

    /// Without the query.
    const std::string& GetPath() const { return m_path; }
    const std::string& GetBody() const { return m_body; }
    /// The value of the header with exactly this name; empty when there is none.
    std::string GetHeader(std::string_view name) const;

private:
    bool ParseRequestLine(std::string_view line);
    bool ParseQuery(std::string_view query);

    std::string m_body;
    std::string m_method = "POST";
    std::string m_path = "/";
    std::string m_version = "HTTP/1.1";
    std::map<std::string, std::string, std::less<>> m_headers;
    std::map<std::string, std::string> m_params;  ///< names in lower case, values as sent
};
