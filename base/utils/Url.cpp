#include "base/utils/Url.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>

#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

namespace zantobase {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr std::string_view kProtocolMark = "://";

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [text](std::string_view name) { return StringUtils::EqualsNoCase(text, name); });
}

/// What follows "://" is one or more other paths, with their own credentials and options.
bool IsWholePathProtocol(std::string_view protocol) {
    return IsOneOf(protocol, {"stack", "virtualpath", "multipath", "filereader", "special"});
}

/// There is no host; what looks like one is the first folder.
bool IsHostMergedProtocol(std::string_view protocol) {
    return IsOneOf(protocol, {"iso9660", "musicdb", "videodb", "sources", "pvr"}) ||
           protocol.starts_with("mem");
}

/// The characters that open the options. For the other protocols they are legal in a file name.
std::string_view OptionSeparators(std::string_view protocol) {
    if (IsOneOf(protocol, {"rss", "rar", "addons", "image", "videodb", "musicdb", "androidapp"})) {
        return "?";
    }
    const std::string translated = CURL::TranslateProtocol(protocol);
    if (IsOneOf(translated, {"http", "https", "plugin", "hdhomerun", "rtsp", "apk", "zip"})) {
        return "?;#|";
    }
    return IsOneOf(translated, {"ftp", "ftps"}) ? "?;" : "";
}

/// The text before and behind the first `separator`; without one, the whole text and nothing.
std::pair<std::string_view, std::string_view> SplitAt(std::string_view text, char separator) {
    const size_t position = text.find(separator);
    if (position == npos) {
        return {text, {}};
    }
    return {text.substr(0, position), text.substr(position + 1)};
}

/// The byte that the two characters behind a "%" stand for. As lenient as scanf's "%x": one digit is enough,
/// and white space or a sign may come first.
std::optional<char> ReadEscape(std::string_view digits) {
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+' || StringUtils::IsSpace(digits.front())) {
        digits.remove_prefix(1);
    }
    unsigned value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (result.ec != std::errc() || (negative && value != 0)) {
        return std::nullopt;
    }
    return static_cast<char>(value);
}

}  // namespace

CURL::CURL(std::string_view text) {
    if (text == "?") {
        return;
    }
    const size_t mark = text.starts_with('/') ? npos : text.find(kProtocolMark);
    if (mark == npos) {
        SetFileName(std::string(text));
        return;
    }
    SetProtocol(text.substr(0, mark));
    text.remove_prefix(mark + kProtocolMark.size());
    if (IsWholePathProtocol(m_protocol)) {
        SetFileName(std::string(text));
        return;
    }

    text = TakeOptions(text);
    const auto [authority, fileName] = SplitAt(text, '/');
    ParseAuthority(authority);
    m_shareName = SplitAt(fileName, '/').first;
    m_fileName = fileName;
    if (IsHostMergedProtocol(m_protocol)) {
        MergeHostIntoFileName(text.ends_with('/'));
    } else {
        m_startsAtRoot = m_hostName.empty() && authority.size() < text.size();
    }
    std::replace(m_fileName.begin(), m_fileName.end(), '\\', '/');
    SetFileName(std::move(m_fileName));
    if (IsHostEncodedProtocol(m_protocol)) {
        m_hostName = UrlUtils::FixSlashes(Decode(m_hostName));
    }
}

std::string_view CURL::TakeOptions(std::string_view text) {
    const size_t start = text.find_first_of(OptionSeparators(m_protocol));
    if (start == npos) {
        return text;
    }
    const auto [options, protocolOptions] = SplitAt(text.substr(start), '|');
    SetOptions(std::string(options));
    SetProtocolOptions(std::string(protocolOptions));
    return text.substr(0, start);
}

void CURL::ParseAuthority(std::string_view authority) {
    if (const size_t at = authority.find('@'); at != npos && m_protocol != "iso9660") {
        ParseCredentials(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    const auto [hostName, port] = SplitAt(authority, ':');
    m_hostName = hostName;
    m_port = ConvertStringToInt(port);
}

void CURL::ParseCredentials(std::string_view credentials) {
    if (const size_t semicolon = credentials.find(';'); semicolon != npos && m_protocol == "smb") {
        m_domain = credentials.substr(0, semicolon);
        credentials.remove_prefix(semicolon + 1);
    }
    const auto [userName, password] = SplitAt(credentials, ':');
    m_userName = Decode(userName);
    m_password = Decode(password);
}

void CURL::MergeHostIntoFileName(bool endsWithSlash) {
    if (m_hostName.empty()) {
        m_fileName.clear();
    } else if (!m_fileName.empty() || endsWithSlash) {
        m_fileName.insert(0, m_hostName + '/');
    } else {
        m_fileName = m_hostName;
    }
    m_hostName.clear();
}

void CURL::SetProtocol(std::string_view protocol) {
    m_protocol = StringUtils::Lowered(protocol);
}

void CURL::SetFileName(std::string fileName) {
    m_fileName = std::move(fileName);
    const size_t last = m_fileName.find_last_of("./");
    m_fileType = last != npos && m_fileName[last] == '.' ? m_fileName.substr(last + 1) : "";
    StringUtils::ToLower(StringUtils::Trim(m_fileType));
}

void CURL::SetOptions(std::string text) {
    m_optionsText = std::move(text);
    m_options.Clear();
    m_options.AddOptions(m_optionsText);
}

void CURL::SetProtocolOptions(std::string text) {
    m_protocolOptionsText = text.starts_with('|') ? text.substr(1) : std::move(text);
    m_protocolOptions.Clear();
    m_protocolOptions.AddOptions(m_protocolOptionsText);
}

std::string CURL::Get() const {
    return m_protocol.empty() ? m_fileName : GetWithoutFilename() + FormatFileNameAndOptions();
}

std::string CURL::GetWithoutFilename() const {
    if (m_protocol.empty()) {
        return {};
    }
    std::string text = m_protocol + "://";
    if (!m_domain.empty()) {
        text += m_domain + ';';
    }
    if (!m_userName.empty()) {
        text += Encode(m_userName) + (m_password.empty() ? "" : ':' + Encode(m_password));
    }
    if (!m_domain.empty() || !m_userName.empty()) {
        text += '@';
    }
    return text + FormatHostAndPort(m_hostName);
}

std::string CURL::FormatWithoutUserDetails(bool redact, int nesting) const {
    if (m_protocol.empty()) {
        return m_fileName;
    }
    std::string text = m_protocol + "://";
    if (redact && !m_userName.empty()) {
        text += m_password.empty() ? "USERNAME@" : "USERNAME:PASSWORD@";
    }
    if (!m_hostName.empty()) {
        // An archive's URL has credentials of its own. One that lies too deep to be checked is left out.
        if (!IsArchiveProtocol(m_protocol)) {
            text += FormatHostAndPort(m_hostName);
        } else if (nesting < kMaxUrlNesting) {
            text += FormatHostAndPort(CURL(m_hostName).FormatWithoutUserDetails(false, nesting + 1));
        }
    }
    return text + FormatFileNameAndOptions();
}

std::string CURL::FormatHostAndPort(const std::string& hostName) const {
    const std::string host = IsHostEncodedProtocol(m_protocol) ? Encode(hostName) : hostName;
    return m_port == 0 ? host : host + ':' + std::to_string(m_port);
}

std::string CURL::FormatFileNameAndOptions() const {
    std::string text = !m_hostName.empty() || m_startsAtRoot ? "/" : "";
    text += m_fileName;
    text += m_optionsText;
    if (!m_protocolOptionsText.empty()) {
        text += '|' + m_protocolOptionsText;
    }
    return text;
}

bool CURL::IsLocalHost() const {
    return IsOneOf(m_hostName, {"localhost", "127.0.0.1"});
}

bool CURL::IsArchiveProtocol(std::string_view protocol) {
    return IsOneOf(protocol, {"zip", "rar", "apk", "bluray", "udf"});
}

bool CURL::IsHostEncodedProtocol(std::string_view protocol) {
    return IsArchiveProtocol(protocol) || IsOneOf(protocol, {"musicsearch", "image"});
}

std::string CURL::TranslateProtocol(std::string_view protocol) {
    for (const std::string_view alias : {"shout", "daap", "dav", "tuxbox", "rss"}) {
        if (protocol == alias) {
            return "http";
        }
    }
    return std::string(protocol == "davs" ? "https" : protocol);
}

std::string CURL::Encode(std::string_view text) {
    constexpr std::string_view kUnreservedMarks = "-_.!()";
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (StringUtils::IsAlnum(c) || kUnreservedMarks.find(c) != npos) {
            encoded += c;
        } else {
            encoded += {'%', kHexDigits[byte / 16], kHexDigits[byte % 16]};
        }
    }
    return encoded;
}

std::string CURL::Decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto escaped =
            text[i] == '%' && i + 2 < text.size() ? ReadEscape(text.substr(i + 1, 2)) : std::nullopt;
        if (escaped) {
            decoded += *escaped;
            i += 2;
        } else {
            decoded += text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

}  // namespace zantobase
