#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zantobase {

/// One HTTP or HTTPS request, made on the caller's thread: fill the fields, then call an operation.
///
/// No other protocol is spoken, not after a redirect either, so the URL may come from a remote
/// answer. Certificate and host name are verified. Nothing is logged. An object belongs to one
/// thread; its requests to one server share a connection.
class CWebRequest {
public:
    CWebRequest();
    ~CWebRequest();

    /// Saves the answer to a GET as `m_filePath`, following up to five redirects. The answer streams to
    /// the disk (OpenMode::Replace tells where), so memory does not grow with its size.
    /// False when the transfer or the writing failed or the status is 300 or more; no partial file
    /// is then left, and an earlier file is as it was, unless the writing to a share failed once the
    /// whole answer had arrived.
    bool DownloadFile();

    /// Appends the answer to a GET to `out`, following up to five redirects.
    /// True when the transfer completed, whatever the status: an error page is an answer too.
    bool Get(std::string& out);

    /// Posts `json`. Afterwards `m_response` holds this answer, or what arrived of it, and one NUL.
    /// True when the transfer completed, whatever the status. A redirect is not followed.
    bool PostJson(const std::string& json);

    std::string m_url;
    uint32_t m_timeout = 0;  ///< Seconds for the whole transfer; 0 for no limit.
    std::string m_userAgent = "Zanto";
    std::string m_filePath;        ///< A local path, for DownloadFile().
    std::vector<char> m_response;  ///< After PostJson(), `m_response.data()` reads as a C text.

private:
    using WriteCallback = size_t (*)(char* data, size_t size, size_t count, void* target);

    /// A POST of `json`, or a GET when that is null.
    bool Perform(const std::string* json, WriteCallback write, void* target);

    std::unique_ptr<void, void (*)(void*)> m_easyHandle;
};

}  // namespace zantobase
