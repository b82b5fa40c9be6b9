#include "base/utils/UrlOptions.h"

#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"

namespace zantobase {
namespace {

constexpr std::string_view kSeparators = "?#;|";

}  // namespace

void CUrlOptions::Clear() {
    m_options.clear();
    m_separator.clear();
}

std::string CUrlOptions::GetOptionsString(bool withLeadingSeparator) const {
    std::string text;
    for (const auto& [key, value] : m_options) {
        if (!text.empty()) {
            text += '&';
        }
        text += CURL::Encode(key);
        if (const std::string valueText = value.AsString(); !valueText.empty()) {
            text += '=' + CURL::Encode(valueText);
        }
    }
    if (withLeadingSeparator && !text.empty()) {
        text.insert(0, m_separator.empty() ? "?" : m_separator);
    }
    return text;
}

void CUrlOptions::AddOption(const std::string& key, const char* value) {
    if (value) {
        AddOption(key, std::string(value));
    }
}

void CUrlOptions::AddOptions(const CUrlOptions& other) {
    m_options.insert(other.m_options.begin(), other.m_options.end());
}

void CUrlOptions::AddOptions(std::string_view text) {
    if (!text.empty() && kSeparators.find(text.front()) != std::string_view::npos) {
        if (!text.starts_with(m_separator)) {
            QMSLog::Log(kLogWarning, "%s: original leading str %s overrided by %c",
                        "zantobase::CUrlOptions::AddOptions", m_separator.c_str(), text.front());
        }
        m_separator = text.front();
        text.remove_prefix(1);
    }
    for (const std::string& pair : StringUtils::Split(text, "&")) {
        const size_t equals = pair.find('=');
        AddOption(CURL::Decode(pair.substr(0, equals)),
                  equals == std::string::npos ? std::string() : CURL::Decode(pair.substr(equals + 1)));
    }
}

bool CUrlOptions::GetOption(const std::string& key, CJsonValue& value) const {
    const auto option = m_options.find(key);
    if (option == m_options.end()) {
        return false;
    }
    value = option->second;
    return true;
}

void CUrlOptions::Store(const std::string& key, CJsonValue value) {
    if (!key.empty()) {
        m_options.insert_or_assign(key, std::move(value));
    }
}

}  // namespace zantobase
