#include "base/http/WebRequest.h"

#include <new>

#include "base/http/CurlSupport.h"
#include "base/platform/Files.h"

namespace zantobase {
namespace {

const XCURL::CCurlRuntime g_runtime;

// A redirect that is the last answer was not followed: it had no Location, or was a 300 or a 304. Its body
// is no more the file than an error page is, and libcurl never writes the body of one that it follows.
constexpr int kFirstUnsavedStatus = 300;

size_t BufferWriteCallback(char* data, size_t size, size_t count, void* buffer) {
    // No exception may pass through libcurl.
    try {
        static_cast<std::string*>(buffer)->append(data, size * count);
        return size * count;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

struct Download {
    platform::File* file;
    XCURL::EasyHandle* easy;
};

size_t FileWriteCallback(char* data, size_t size, size_t count, void* target) {
    const auto& [file, easy] = *static_cast<Download*>(target);
    // Refusing an error page ends its transfer, and a device that cannot wait never sees it.
    if (XCURL::GetResponseCode(easy) >= kFirstUnsavedStatus) {
        return 0;
    }
    return file->Write(data, size * count);
}

size_t WatchHeaderCallback(char* data, size_t size, size_t count, void* watch) {
    static_cast<XCURL::CHeaderWatch*>(watch)->TakeLine({data, size * count});
    return size * count;
}

}  // namespace

CWebRequest::CWebRequest() : m_easyHandle(curl_easy_init(), curl_easy_cleanup) {}

CWebRequest::~CWebRequest() = default;

bool CWebRequest::DownloadFile() {
    if (!m_easyHandle) {
        return false;
    }
    // The answer streams into a draft, or into the temporary folder where no draft can be had, and takes
    // the place of an earlier file only once it is whole and no error page.
    const auto file = platform::OpenFile(m_filePath, platform::OpenMode::Replace);
    Download download{file.get(), m_easyHandle.get()};
    return file && Perform(nullptr, FileWriteCallback, &download) &&
           XCURL::GetResponseCode(m_easyHandle.get()) < kFirstUnsavedStatus && file->Commit();
}

bool CWebRequest::Get(std::string& out) {
    return m_easyHandle && Perform(nullptr, BufferWriteCallback, &out);
}

bool CWebRequest::PostJson(const std::string& json) {
    std::string answer;
    const bool completed = m_easyHandle && Perform(&json, BufferWriteCallback, &answer);
    // Appending would leave the first answer in front, and data() would read as that one.
    m_response.assign(answer.begin(), answer.end());
    m_response.push_back('\0');
    return completed;
}

bool CWebRequest::Perform(const std::string* json, WriteCallback write, void* target) {
    XCURL::EasyHandle* easy = m_easyHandle.get();
    XCURL::ResetToDefaults(easy);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");  // Binds redirects too.
    curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(m_timeout));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, m_userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, target);

    XCURL::CStringList headers;
    if (json != nullptr) {
        headers.Append("Content-Type:application/json");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.Get());
        XCURL::SetPostData(easy, *json);
    } else {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    }

    XCURL::CHeaderWatch watch;
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, WatchHeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &watch);
    return curl_easy_perform(easy) == CURLE_OK && !watch.IsCutOff();
}

}  // namespace zantobase
