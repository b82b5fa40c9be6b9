// The part of CCurlFile that leads from a URL to libcurl's options.

#include <span>

#include "base/http/CurlFile.h"
#include "base/http/CurlReadState.h"
#include "base/http/CurlTrace.h"
#include "base/utils/CharsetConverter.h"
#include "base/utils/GlobalSettings.h"
#include "base/utils/StringUtils.h"

using namespace zantobase;
using StringUtils::EqualsNoCase;

namespace zantofs {
namespace {

constexpr long kLowSpeedBytesPerSecond = 512;
constexpr long kLowSpeedSeconds = 30;

struct NamedValue {
    std::string_view name;
    unsigned long value;
};

constexpr NamedValue kFtpAuthentications[] = {
    {"any", CURLFTPAUTH_DEFAULT}, {"ssl", CURLFTPAUTH_SSL}, {"tls", CURLFTPAUTH_TLS}};
constexpr NamedValue kHttpAuthentications[] = {{"any", CURLAUTH_ANY},
                                               {"anysafe", CURLAUTH_ANYSAFE},
                                               {"digest", CURLAUTH_DIGEST},
                                               {"ntlm", CURLAUTH_NTLM}};

void SetOptionByName(XCURL::EasyHandle* easy, CURLoption option, std::span<const NamedValue> choices,
                     const std::string& name) {
    for (const NamedValue& choice : choices) {
        if (EqualsNoCase(choice.name, name)) {
            curl_easy_setopt(easy, option, choice.value);
        }
    }
}

void SetTextUnlessEmpty(XCURL::EasyHandle* easy, CURLoption option, const std::string& text) {
    if (!text.empty()) {
        curl_easy_setopt(easy, option, text.c_str());
    }
}

/// The items of "name=value&name=value/", in their order and not decoded.
std::vector<std::pair<std::string, std::string>> SplitOptions(std::string text) {
    std::vector<std::pair<std::string, std::string>> items;
    for (const std::string& item : StringUtils::Split(StringUtils::TrimRight(text, "/"), "&")) {
        const size_t equals = item.find('=');
        items.emplace_back(item.substr(0, equals),
                           equals == std::string::npos ? "" : item.substr(equals + 1));
    }
    return items;
}

std::string EncodeFtpPath(const std::string& fileName) {
    std::string valid;
    CCharsetConverter::Utf8ToUtf8(fileName, valid);
    std::vector<std::string> names = StringUtils::Split(valid, "/");
    for (std::string& name : names) {
        zantobase::CURL::EncodeInPlace(name);
    }
    return StringUtils::Join(names, "/") + (fileName.ends_with('/') ? "/" : "");
}

bool IsSameServer(const zantobase::CURL& a, const zantobase::CURL& b) {
    return a.GetProtocol() == b.GetProtocol() && EqualsNoCase(a.GetHostName(), b.GetHostName()) &&
           a.GetPort() == b.GetPort();
}

}  // namespace

void CCurlFile::AddRequestHeader(const std::string& name, std::string value) {
    m_requestHeaders[name] = std::move(value);
}

zantobase::CURL CCurlFile::PrepareUrl(zantobase::CURL url) {
    url.SetProtocol(url.GetTranslatedProtocol());
    m_userName.clear();
    m_password.clear();
    if (url.GetProtocol() == "ftp" || url.GetProtocol() == "ftps") {
        PrepareFtpUrl(url);
    } else if (IsHttp(url)) {
        PrepareHttpUrl(url);
    }
    m_url = HasCredentials() ? url.GetWithoutUserDetails() : url.Get();
    return url;
}

void CCurlFile::PrepareFtpUrl(zantobase::CURL& url) {
    url.SetFileName(EncodeFtpPath(url.GetFileName()));
    m_ftpAuth.clear();
    m_ftpPort.clear();
    m_ftpPassiveAddress = false;
    for (const auto& [name, value] : SplitOptions(StringUtils::Mid(url.GetOptionsText(), 1))) {
        if (EqualsNoCase(name, "auth")) {
            m_ftpAuth = value.empty() ? "any" : value;
        } else if (EqualsNoCase(name, "active")) {
            m_ftpPort = value.empty() ? "-" : value;
        } else if (EqualsNoCase(name, "pasvip")) {
            m_ftpPassiveAddress = value != "0";
        }
    }
    url.SetOptions("");
}

void CCurlFile::PrepareHttpUrl(zantobase::CURL& url) {
    m_userName = url.GetUserName();
    m_password = url.GetPassword();
    for (const auto& [name, encodedValue] : SplitOptions(url.GetProtocolOptionsText())) {
        const std::string value = zantobase::CURL::Decode(encodedValue);
        if (EqualsNoCase(name, "auth")) {
            m_httpAuth = value.empty() ? "any" : value;
        } else if (EqualsNoCase(name, "Referer")) {
            SetReferer(value);
        } else if (EqualsNoCase(name, "User-Agent")) {
            SetUserAgent(value);
        } else if (EqualsNoCase(name, "Cookie")) {
            SetCookie(value);
        } else if (EqualsNoCase(name, "Encoding")) {
            SetContentEncoding(value);
        } else if (EqualsNoCase(name, "noshout")) {
            m_noShoutcast = m_noShoutcast || EqualsNoCase(value, "true");
        } else {
            AddRequestHeader(name, value);
        }
    }
    url.SetProtocolOptions("");
}

void CCurlFile::AdoptEffectiveUrl() {
    const char* effective = nullptr;
    curl_easy_getinfo(m_state->m_easyHandle, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective == nullptr) {
        return;
    }
    // libcurl keeps a login from the server that a redirect leads to, and so must the request of a seek.
    if (!IsSameServer(zantobase::CURL(m_url), zantobase::CURL(effective))) {
        m_userName.clear();
        m_password.clear();
        std::erase_if(m_requestHeaders,
                      [](const auto& header) { return EqualsNoCase(header.first, "Authorization"); });
    }
    m_url = effective;
}

void CCurlFile::ApplyEasyOptions(CReadState& state) {
    XCURL::EasyHandle* easy = state.m_easyHandle;
    XCURL::ResetToDefaults(easy);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, Curl::Debug);
    curl_easy_setopt(easy, CURLOPT_VERBOSE,
                     CGlobalSettings::GetSetting("logLevel").AsInteger() >= 1 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CReadState::WriteTrampoline);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, CReadState::HeaderTrampoline);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);

    curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(easy, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    if (HasCredentials()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_userName.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_password.c_str());
    }
    ApplyHttpOptions(state);
    ApplyFtpOptions(state);
    ApplyRequestHeaders(state);
}

void CCurlFile::ApplyHttpOptions(CReadState& state) {
    XCURL::EasyHandle* easy = state.m_easyHandle;
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_AUTOREFERER, m_referer.empty() ? 1L : 0L);
    SetTextUnlessEmpty(easy, CURLOPT_REFERER, m_referer);
    SetTextUnlessEmpty(easy, CURLOPT_USERAGENT, m_userAgent);
    SetOptionByName(easy, CURLOPT_HTTPAUTH, kHttpAuthentications, m_httpAuth);
    if (!m_postData.empty()) {
        XCURL::SetPostData(easy, m_postData);
    }
    state.m_statusAliases = {};
    state.m_statusAliases.Append("ICY 200 OK");
    curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, state.m_statusAliases.Get());
}

void CCurlFile::ApplyFtpOptions(CReadState& state) {
    XCURL::EasyHandle* easy = state.m_easyHandle;
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, m_ftpPassiveAddress ? 0L : 1L);
    SetTextUnlessEmpty(easy, CURLOPT_FTPPORT, m_ftpPort);
    if (!m_ftpAuth.empty()) {
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        SetOptionByName(easy, CURLOPT_FTPSSLAUTH, kFtpAuthentications, m_ftpAuth);
    }
}

void CCurlFile::ApplyRequestHeaders(CReadState& state) {
    AddRequestHeader("Connection", "keep-alive");
    state.m_requestHeaders = {};
    for (const auto& [name, value] : m_requestHeaders) {
        state.m_requestHeaders.Append(name + ": " + value);
    }
    curl_easy_setopt(state.m_easyHandle, CURLOPT_HTTPHEADER, state.m_requestHeaders.Get());
}

}  // namespace zantofs
