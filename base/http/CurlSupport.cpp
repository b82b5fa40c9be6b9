#include "base/http/CurlSupport.h"

#include <new>

#include "base/platform/Descriptors.h"
#include "base/utils/Settings.h"

namespace zantobase::XCURL {
namespace {

constexpr long kMaxRedirects = 5;

int PrepareSocket(void*, curl_socket_t socket, curlsocktype) {
    platform::SetCloseOnExec(socket);
    return CURL_SOCKOPT_OK;
}

}  // namespace

void CStringList::Append(const std::string& line) {
    curl_slist* head = curl_slist_append(m_list.get(), line.c_str());
    if (head == nullptr) {
        throw std::bad_alloc();
    }
    if (!m_list) {
        m_list.reset(head);
    }
}

void ResetToDefaults(EasyHandle* easy) {
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, PrepareSocket);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::string& caFile = Settings::Get().caFile; !caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        // Otherwise the system's folder of roots would be trusted as well.
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
}

void SetPostData(EasyHandle* easy, const std::string& data) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data.data());
}

int GetResponseCode(EasyHandle* easy) {
    long status = 0;
    return curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK ? static_cast<int>(status)
                                                                                : -1;
}

}  // namespace zantobase::XCURL
