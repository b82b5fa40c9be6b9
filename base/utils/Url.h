#pragma once

#include <string>
#include <string_view>

#include "base/utils/UrlOptions.h"

namespace zantobase {

/// How deep URLs inside URLs are followed. Real ones nest two or three times; the limit keeps a crafted text
/// from costing quadratic time and the whole stack.
inline constexpr int kMaxUrlNesting = 8;

/// A parsed path or URL:
///
///     protocol://domain;user:password@host:port/file name?options|protocol options
///
/// Parsing never fails: a text that is no URL is a file name with an empty protocol. A plain value.
class CURL {
public:
    CURL() = default;
    explicit CURL(std::string_view text);

    void Reset() { *this = CURL(); }

    /// Lower case; empty for a plain path.
    const std::string& GetProtocol() const { return m_protocol; }
    std::string GetTranslatedProtocol() const { return TranslateProtocol(m_protocol); }
    /// Only "smb" URLs have one.
    const std::string& GetDomain() const { return m_domain; }
    /// User name and password are held decoded.
    const std::string& GetUserName() const { return m_userName; }
    const std::string& GetPassword() const { return m_password; }
    const std::string& GetHostName() const { return m_hostName; }
    /// 0 when none was given.
    int GetPort() const { return m_port; }
    /// Everything between the "/" behind the host and the options, the share name included.
    const std::string& GetFileName() const { return m_fileName; }
    /// The first component of the file name as it was parsed; SetFileName() does not change it.
    const std::string& GetShareName() const { return m_shareName; }
    /// The file name's extension in lower case, without the dot.
    const std::string& GetFileType() const { return m_fileType; }
    /// The options as written, with their leading separator.
    const std::string& GetOptionsText() const { return m_optionsText; }
    const CUrlOptions& GetOptions() const { return m_options; }
    /// The text behind the "|", which carries request headers.
    const std::string& GetProtocolOptionsText() const { return m_protocolOptionsText; }
    const CUrlOptions& GetProtocolOptions() const { return m_protocolOptions; }

    void SetProtocol(std::string_view protocol);
    void SetDomain(std::string domain) { m_domain = std::move(domain); }
    void SetUserName(std::string userName) { m_userName = std::move(userName); }
    void SetPassword(std::string password) { m_password = std::move(password); }
    void SetHostName(std::string hostName) { m_hostName = std::move(hostName); }
    void SetPort(int port) { m_port = port; }
    void SetShareName(std::string shareName) { m_shareName = std::move(shareName); }
    /// Also sets the file type.
    void SetFileName(std::string fileName);
    /// Replaces the options by those of `text`, which includes its leading separator.
    void SetOptions(std::string text);
    /// Replaces the protocol options by those of `text`; one leading "|" is dropped.
    void SetProtocolOptions(std::string text);

    /// The whole URL, credentials included: never log it. A plain path comes back unchanged.
    std::string Get() const;
    /// Protocol, credentials, host and port; empty for a plain path.
    std::string GetWithoutFilename() const;
    /// The URL without domain, user name and password; with `redact`, "USERNAME:PASSWORD@" marks their place.
    std::string GetWithoutUserDetails(bool redact = false) const {
        return FormatWithoutUserDetails(redact, 0);
    }
    /// The form for the log.
    std::string GetRedacted() const { return GetWithoutUserDetails(true); }
    static std::string GetRedacted(std::string_view text) { return CURL(text).GetRedacted(); }

    bool IsLocalHost() const;

    /// The host of such a URL is the path or URL of the archive.
    static bool IsArchiveProtocol(std::string_view protocol);
    /// The host of such a URL is written percent-encoded.
    static bool IsHostEncodedProtocol(std::string_view protocol);
    /// "http" or "https" for the protocols that are carried over them; any other comes back as it is.
    static std::string TranslateProtocol(std::string_view protocol);

    /// Percent-encodes every byte but the ASCII letters, the digits and "-_.!()".
    [[nodiscard]] static std::string Encode(std::string_view text);
    /// Undoes percent-encoding and turns "+" into a blank. A "%" that starts no escape stays.
    [[nodiscard]] static std::string Decode(std::string_view text);
    static void EncodeInPlace(std::string& text) { text = Encode(text); }
    static void DecodeInPlace(std::string& text) { text = Decode(text); }

private:
    std::string_view TakeOptions(std::string_view text);
    void ParseCredentials(std::string_view credentials);
    void ParseAuthority(std::string_view authority);
    void MergeHostIntoFileName(bool endsWithSlash);
    std::string FormatHostAndPort(const std::string& hostName) const;
    std::string FormatFileNameAndOptions() const;
    std::string FormatWithoutUserDetails(bool redact, int nesting) const;

    std::string m_protocol;
    std::string m_domain;
    std::string m_userName;
    std::string m_password;
    std::string m_hostName;
    int m_port = 0;
    bool m_startsAtRoot = false;  ///< Written as "file:///name": no host, but the slash that would follow it.
    std::string m_fileName;
    std::string m_shareName;
    std::string m_fileType;
    std::string m_optionsText;
    std::string m_protocolOptionsText;
    CUrlOptions m_options;
    CUrlOptions m_protocolOptions;
};

}  // namespace zantobase
