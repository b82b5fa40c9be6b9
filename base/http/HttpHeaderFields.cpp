#include "base/http/HttpHeaderFields.h"

#include <algorithm>

#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlanks = " \t";

std::string_view WithoutLeadingBlanks(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(kBlanks), text.size()));
}

std::string_view WithoutBlanks(std::string_view text) {
    return WithoutLeadingBlanks(text.substr(0, text.find_last_not_of(kBlanks) + 1));
}

}  // namespace

void CHttpHeaderFields::Parse(std::string_view text) {
    for (size_t end = text.find(kLineEnd); end != std::string_view::npos; end = text.find(kLineEnd)) {
        TakeLine(text.substr(0, end));
        text.remove_prefix(end + kLineEnd.size());
    }
}

void CHttpHeaderFields::TakeLine(std::string_view line) {
    if (m_complete) {
        Clear();
    }
    if (line.starts_with(' ') || line.starts_with('\t')) {
        m_pendingLine.append(" ").append(WithoutLeadingBlanks(line));
        return;
    }
    if (!m_pendingLine.empty()) {
        ParseLine(m_pendingLine);
    }
    m_pendingLine = line;
    m_complete = line.empty();
}

bool CHttpHeaderFields::ParseLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        if (m_protocolLine.empty()) {
            m_protocolLine = line;
        }
        return true;
    }
    const std::string_view name = WithoutBlanks(line.substr(0, colon));
    const std::string_view value = WithoutBlanks(line.substr(colon + 1));
    if (name.empty() || value.empty()) {
        return false;
    }
    m_fields.insert_or_assign(StringUtils::Lowered(name), value);
    return true;
}

std::string CHttpHeaderFields::GetValue(std::string_view name) const {
    const auto found = m_fields.find(StringUtils::Lowered(name));
    return found == m_fields.end() ? "" : found->second;
}

std::string CHttpHeaderFields::GetMimeType() const {
    const std::string type = GetValue("content-type");
    return std::string(WithoutBlanks(std::string_view(type).substr(0, type.find(';'))));
}

}  // namespace zantobase
