#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/filesystem/IFile.h"

namespace zantofs {

/// An HTTP, HTTPS, FTP or FTPS URL as a readable, seekable file. Transfers run on the caller's
/// thread, over connections that are kept for the next object that asks the same host. Certificate
/// and host name are verified. One thread uses an object at a time.
///
/// An HTTP URL may end in "|name=value&...": "auth" (any, anysafe, digest, ntlm), "Referer",
/// "User-Agent", "Cookie", "Encoding" and "noshout" are options, any other name is a request header.
/// An FTP URL may end in "?name=value&...": "auth" (any, ssl, tls), "active" and "pasvip".
class CCurlFile : public IFile {
public:
    class CReadState;

    /// An empty `userAgent` sends none. Proxies come from libcurl's usual environment variables.
    explicit CCurlFile(std::string userAgent = {});
    ~CCurlFile() override;

    /// Fetches the whole answer of one request into `body`; an empty `postData` makes it a GET.
    /// False, with `body` empty, unless every byte arrived; GetLastCurlCode() then says why.
    bool Fetch(const std::string& url, const std::string& postData, std::string& body);

    /// False for a status of 400 or more and for a shoutcast stream. A host that gave no answer at
    /// all opens as a file with nothing to read. Call Close() after a failure too.
    bool Open(const zantobase::CURL& url) override;
    /// Asks the server without fetching the file, also one that refuses HEAD.
    bool Exists(const zantobase::CURL& url) override;
    using IFile::Stat;
    /// Gives size and time of change; an HTML page counts as a folder. `status` may be null.
    int Stat(const zantobase::CURL& url, FileStat* status) override;
    /// -1 after a refused seek from which reading could not go on.
    int32_t Read(void* buffer, int64_t size) override;
    /// A line ends with, and keeps, its line feed.
    bool ReadString(char* line, int size) override;
    /// Makes a new request unless the target is a little way ahead. When a server refuses that
    /// request, the result is -1, reading goes on where it was, and a later seek asks again. A server
    /// that takes one request at a time is asked again from there, and if it refuses that too, Read()
    /// fails until a seek succeeds.
    int64_t Seek(int64_t offset, int whence) override;
    void Close() override;
    int64_t GetPosition() override;
    /// 0 when unknown, as for a chunked or compressed answer.
    int64_t GetLength() override;

    /// libcurl's result and the server's status for the last transfer that failed, such as 22 and
    /// 404. A later success leaves them as they are.
    virtual int GetLastCurlCode();
    virtual int GetLastResponseCode();
    /// The media type of the last answer, without parameters.
    virtual std::string GetHeaderMimeType();

    /// Takes effect with the next transfer.
    void SetConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    void SetUserAgent(std::string userAgent) { m_userAgent = std::move(userAgent); }
    /// Holds until Close().
    void SetReferer(std::string referer) { m_referer = std::move(referer); }
    /// The cookie is kept until Close(), but never sent.
    void SetCookie(std::string cookie) { m_cookie = std::move(cookie); }
    /// Says that answers are encoded, so that their size counts as unknown.
    void SetContentEncoding(std::string encoding) { m_contentEncoding = std::move(encoding); }
    /// Goes with every later request of this object.
    void AddRequestHeader(const std::string& name, std::string value);

private:
    static bool IsHttp(const zantobase::CURL& url) {
        return url.GetProtocol() == "http" || url.GetProtocol() == "https";
    }
    bool HasCredentials() const { return !m_userName.empty() && !m_password.empty(); }

    bool OpenTransfer(const zantobase::CURL& url);
    bool ReadAll(std::string& body);
    bool Reconnect(int64_t position);
    /// For a server that takes one request at a time: ends the transfer before it asks for the next.
    bool ReconnectInPlace(int64_t position);
    bool ConnectAt(CReadState& state, int64_t position, int64_t fileSize);

    // A probe asks about a file without fetching it.
    void ApplyProbeOptions(long timeoutSeconds);
    int ProbeHead(long timeoutSeconds, bool isFtp);
    /// Asks with HEAD, and for one byte when a server refuses that. True when the file is there.
    bool ProbeStatus(long timeoutSeconds, bool isFtp);
    bool TakeStatus(bool isFtp, FileStat& status);

    // CurlFileOptions.cpp
    zantobase::CURL PrepareUrl(zantobase::CURL url);
    void PrepareFtpUrl(zantobase::CURL& url);
    void PrepareHttpUrl(zantobase::CURL& url);
    void AdoptEffectiveUrl();
    void ApplyEasyOptions(CReadState& state);
    void ApplyHttpOptions(CReadState& state);
    void ApplyFtpOptions(CReadState& state);
    void ApplyRequestHeaders(CReadState& state);

    std::unique_ptr<CReadState> m_state;
    bool m_opened = false;
    bool m_seekable = false;
    bool m_multisession = false;  ///< The server takes a second request while the first is running.
    bool m_readFails = false;     ///< A refused seek has ended the only transfer, and it could not go on.

    std::string m_url;  ///< As libcurl gets it; once open, the one behind the redirects.
    std::string m_postData;
    std::string m_userName;
    std::string m_password;
    std::string m_userAgent;
    std::string m_referer;
    std::string m_cookie;
    std::string m_contentEncoding;
    std::string m_httpAuth;
    std::map<std::string, std::string> m_requestHeaders;
    bool m_noShoutcast = false;
    std::string m_ftpAuth;
    std::string m_ftpPort;
    bool m_ftpPassiveAddress = false;
    int m_connectTimeout = 10;
};

}  // namespace zantofs
