#include "webserver/HttpRequest.h"

#include <span>
#include <vector>

#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"
#include "webserver/HttpSyntax.h"

using namespace zantobase;

namespace {

bool CarriesCredentials(std::string_view headerName) {
    return StringUtils::EqualsNoCase(headerName, "Authorization") ||
           StringUtils::EqualsNoCase(headerName, "Cookie");
}

}  // namespace

bool CHttpRequest::Parse(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const size_t headLength = text.find(kHttpHeadEnd);
    if (headLength == std::string_view::npos) {
        QMSLog::Log(kLogError, "http: Failed to parse request. request isn't complete.");
        return false;
    }
    m_body = text.substr(headLength + kHttpHeadEnd.size());

    const std::vector<std::string> lines = StringUtils::Split(text.substr(0, headLength), kHttpLineEnd);
    if (lines.empty() || !ParseRequestLine(lines.front())) {
        return false;
    }
    for (const std::string& line : std::span(lines).subspan(1)) {
        if (const auto header = HttpHeader::Parse(line)) {
            m_headers[std::string(header->name)] = header->value;
        }
    }
    return true;
}

bool CHttpRequest::ParseRequestLine(std::string_view line) {
    const std::vector<std::string> words = StringUtils::Split(line, " ");
    if (words.size() != 3) {
        return false;
    }
    m_method = words[0];
    m_version = words[2];

    const std::string_view target = words[1];
    const size_t questionMark = target.find('?');
    m_path = target.substr(0, questionMark);
    return questionMark == std::string_view::npos || ParseQuery(target.substr(questionMark + 1));
}

bool CHttpRequest::ParseQuery(std::string_view query) {
    for (const std::string& piece : StringUtils::Split(query, "&")) {
        std::vector<std::string> parts = StringUtils::Split(piece, "=");
        if (parts.empty() || parts.size() > 2) {
            QMSLog::Log(kLogError, "http: request param error.");
            return false;
        }
        parts.resize(2);
        m_params[StringUtils::Lowered(parts[0])] = parts[1];
    }
    return true;
}

std::string CHttpRequest::ToString() const {
    if (m_path.empty()) {
        return {};
    }
    std::string text = m_method + ' ' + m_path;
    char separator = '?';
    for (const auto& [name, value] : m_params) {
        text += separator + name + '=' + value;
        separator = '&';
    }
    text.append(" ").append(m_version).append(kHttpLineEnd);
    for (const auto& [name, value] : m_headers) {
        AppendHttpHeader(text, name, CarriesCredentials(name) ? "***" : value);
    }
    AppendHttpBody(text, m_body);
    return text;
}

std::string CHttpRequest::GetHeader(std::string_view name) const {
    const auto header = m_headers.find(name);
    return header != m_headers.end() ? header->second : std::string();
}
