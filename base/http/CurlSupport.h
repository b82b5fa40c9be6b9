#pragma once

// What every user of libcurl needs. Only for sources of this folder: libcurl's `CURL` clashes with
// `zantobase::CURL`.

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace zantobase::XCURL {

using EasyHandle = ::CURL;
using MultiHandle = ::CURLM;

/// Keeps libcurl initialised while it lives. libcurl counts its users, so each file whose statics
/// need it has one, and the order in which the files are unloaded does not matter.
class CCurlRuntime {
public:
    CCurlRuntime() { curl_global_init(CURL_GLOBAL_ALL); }
    ~CCurlRuntime() { curl_global_cleanup(); }
    CCurlRuntime(const CCurlRuntime&) = delete;
    CCurlRuntime& operator=(const CCurlRuntime&) = delete;
};

/// One of libcurl's string lists. It has to outlive the transfer that is given it.
class CStringList {
public:
    /// Throws std::bad_alloc.
    void Append(const std::string& line);
    curl_slist* Get() const { return m_list.get(); }

private:
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> m_list{nullptr, curl_slist_free_all};
};

/// Notices an answer that ends in the middle of its header, which libcurl takes for a whole, empty one.
class CHeaderWatch {
public:
    /// Takes what the header callback is given.
    void TakeLine(std::string_view line) {
        m_insideHeader = line.starts_with("HTTP/") || (m_insideHeader && line != "\r\n" && line != "\n");
    }
    bool IsCutOff() const { return m_insideHeader; }

private:
    bool m_insideHeader = false;
};

/// Resets the handle to what every transfer of the library has in common: no signals, sockets that
/// child processes do not inherit, peers verified against the configured roots, at most five redirects.
void ResetToDefaults(EasyHandle* easy);

/// Makes the request a POST of `data`, which has to outlive the transfer.
void SetPostData(EasyHandle* easy, const std::string& data);

/// The server's last status; 0 when it gave none, -1 when libcurl cannot tell.
int GetResponseCode(EasyHandle* easy);

/// The statuses from this one on are errors, in HTTP and in FTP.
constexpr int kFirstErrorStatus = 400;

}  // namespace zantobase::XCURL
