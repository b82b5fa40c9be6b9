#include "webserver/HttpResponse.h"

#include "webserver/HttpSyntax.h"

namespace {

struct Status {
    std::string_view code;
    std::string_view reason;
};

constexpr Status kStatuses[] = {
    {"100", "Continue"},
    {"101", "Switching Protocols"},
    {"102", "Processing"},
    {"103", "Connection timed out"},
    {"200", "OK"},
    {"201", "Created"},
    {"202", "Accepted"},
    {"203", "Non-Authoritative Information"},
    {"204", "No Content"},
    {"205", "Reset Content"},
    {"206", "Partial Content"},
    {"207", "Multi-Status"},
    {"300", "Multiple Choices"},
    {"301", "Moved Permanently"},
    {"302", "Found"},
    {"303", "See Other"},
    {"304", "Not Modified"},
    {"305", "Use Proxy"},
    {"306", "Switch Proxy"},
    {"307", "Temporary Redirect"},
    {"400", "Bad Request"},
    {"401", "Unauthorized"},
    {"402", "Payment Required"},
    {"403", "Forbidden"},
    {"404", "Not Found"},
    {"405", "Method Not Allowed"},
    {"406", "Not Acceptable"},
    {"407", "Proxy Authentication Required"},
    {"408", "Request Time-out"},
    {"409", "Conflict"},
    {"410", "Gone"},
    {"411", "Length Required"},
    {"412", "Precondition Failed"},
    {"413", "Request Entity Too Large"},
    {"414", "Request-URI Too Long"},
    {"415", "Unsupported Media Type"},
    {"416", "Requested range not satisfiable"},
    {"417", "Expectation Failed"},
    {"418", "I'm a Teapot"},
    {"421", "There are too many connections from your internet address"},
    {"422", "Unprocessable Entity"},
    {"423", "Locked"},
    {"424", "Failed Dependency"},
    {"425", "UnorderedCollection"},
    {"426", "Upgrade Required"},
    {"500", "Internal Server Error"},
    {"501", "Not Implemented"},
    {"502", "Bad Gateway"},
    {"503", "Service Unavailable"},
    {"504", "Gateway Time-out"},
    {"505", "HTTP Version not supported"},
    {"506", "Variant Also Negotiates"},
    {"507", "Insufficient Storage"},
    {"509", "Bandwidth Limit Exceeded"},
    {"510", "Not Extended"},
};

constexpr size_t kUsualHeadSize = 160;

}  // namespace

std::string_view HttpStatusTable::GetReason(std::string_view code) {
    for (const Status& status : kStatuses) {
        if (status.code == code) {
            return status.reason;
        }
    }
    return {};
}

void CHttpResponse::SetHeader(std::string name, std::string value) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        value.clear();
    }
    m_headers[std::move(name)] = std::move(value);
}

void CHttpResponse::SetStatus(std::string_view code) {
    m_code = code;
    m_reason = HttpStatusTable::GetReason(code);
}

std::string CHttpResponse::ToString() const {
    if (m_reason.empty()) {
        return {};
    }
    std::string text;
    text.reserve(kUsualHeadSize + m_body.size());
    text.append("HTTP/1.1 ").append(m_code).append(" ").append(m_reason).append(kHttpLineEnd);
    for (const auto& [name, value] : m_headers) {
        AppendHttpHeader(text, name, value);
    }
    AppendHttpBody(text, m_body);
    return text;
}
