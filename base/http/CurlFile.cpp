#include "base/http/CurlFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

#include "base/http/CurlReadState.h"
#include "base/http/DllLibCurl.h"
#include "base/http/UrlForLog.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

using namespace zantobase;

namespace zantofs {
namespace {

constexpr uint32_t kBufferSize = 32768;
constexpr long kExistsTimeoutSeconds = 10;
constexpr long kStatTimeoutSeconds = 5;
constexpr int kNotFoundStatus = 404;

using StringUtils::Contains;

bool IsRefusal(int status) {
    return status < 0 || status >= XCURL::kFirstErrorStatus;
}

bool HasIcyFields(const CHttpHeaderFields& header) {
    return !header.GetValue("icy-notice1").empty() || !header.GetValue("icy-name").empty() ||
           !header.GetValue("icy-br").empty();
}

/// Some servers name no type for a stream, and some call a video a page.
void CorrectContentType(CHttpHeaderFields& header) {
    // Not Parse(): it would take the line for the start of another header and drop this one.
    if (header.GetMimeType().empty() && HasIcyFields(header)) {
        header.ParseLine("Content-Type: audio/mpeg");
    }
    const std::string disposition = header.GetValue("Content-Disposition");
    if (header.GetMimeType() == "text/html" && Contains(disposition, "filename=") &&
        Contains(disposition, ".flv")) {
        header.ParseLine("Content-Type: video/flv");
    }
}

/// The number behind the slash of "bytes 0-0/1234"; -1 when there is none.
int64_t GetRangeTotal(const std::string& contentRange) {
    int64_t total = -1;
    std::from_chars(contentRange.data() + (contentRange.rfind('/') + 1),
                    contentRange.data() + contentRange.size(), total);
    return total;
}

CURLcode Perform(XCURL::EasyHandle* easy) {
    return XCURL::DllLibCurlGlobal::Instance().curl_easy_perform(easy);
}

/// A write error tells that a body was offered, and refused.
bool IsFound(int probeResult) {
    return probeResult == CURLE_OK || probeResult == CURLE_WRITE_ERROR;
}

}  // namespace

CCurlFile::CCurlFile(std::string userAgent)
    : m_state(std::make_unique<CReadState>()), m_userAgent(std::move(userAgent)) {
    XCURL::DllLibCurlGlobal::Instance().Load();
}

CCurlFile::~CCurlFile() {
    m_state.reset();
    XCURL::DllLibCurlGlobal::Instance().Unload();
}

bool CCurlFile::Fetch(const std::string& url, const std::string& postData, std::string& body) {
    std::string answer;
    bool whole = false;
    try {
        m_postData = postData;
        whole = Open(zantobase::CURL(url)) && ReadAll(answer);
    } catch (...) {
        QMSLog::Log(kLogWarning, "Unknown exception!");
    }
    Close();
    body = whole ? std::move(answer) : std::string();
    return whole;
}

bool CCurlFile::ReadAll(std::string& body) {
    // Read() alone stops at the announced size, before libcurl has told how the transfer ended.
    char piece[16384];
    while (m_state->FillBuffer(1) && m_state->HasData()) {
        body.append(piece, m_state->Read(piece, sizeof piece));
    }
    return m_state->IsComplete();
}

bool CCurlFile::Open(const zantobase::CURL& url) {
    m_opened = true;
    m_readFails = false;
    try {
        return OpenTransfer(PrepareUrl(url));
    } catch (...) {
        QMSLog::Log(kLogWarning, "unknown exception.");
        return false;
    }
}

bool CCurlFile::OpenTransfer(const zantobase::CURL& url) {
    m_state->AcquireSession(url, true);
    ApplyEasyOptions(*m_state);
    if (IsRefusal(m_state->Connect(kBufferSize))) {
        return false;
    }
    CHttpHeaderFields& header = m_state->m_header;
    CorrectContentType(header);
    if (!m_noShoutcast && (header.GetProtocolLine().starts_with("ICY") || HasIcyFields(header))) {
        QMSLog::Log(kLogDebug, "CurlFile - file <%s> is a shoutcast stream. re-opening",
                    UrlForLog(m_url).c_str());
        m_state->RecordFailure(CURLE_WEIRD_SERVER_REPLY);
        return false;
    }
    m_multisession = IsHttp(url);
    if (m_multisession && Contains(header.GetValue("Server"), "Portable SDK for UPnP devices")) {
        QMSLog::Log(kLogWarning, "CurlFile - disabling multi session due to broken libupnp server");
        m_multisession = false;
    }
    if (!m_contentEncoding.empty() || header.GetValue("Transfer-Encoding") == "chunked") {
        m_state->m_fileSize = 0;
    }
    m_seekable = m_state->m_fileSize > 0 && !(IsHttp(url) && header.GetValue("Accept-Ranges") == "none");
    AdoptEffectiveUrl();
    return true;
}

void CCurlFile::Close() {
    m_state->Disconnect();
    m_url.clear();
    m_postData.clear();
    m_referer.clear();
    m_cookie.clear();
    m_opened = false;
    m_seekable = false;
    m_readFails = false;
}

int32_t CCurlFile::Read(void* buffer, int64_t size) {
    return m_readFails ? -1 : m_state->Read(buffer, size);
}

bool CCurlFile::ReadString(char* line, int size) {
    return m_state->ReadString(line, size);
}

int64_t CCurlFile::Seek(int64_t offset, int whence) {
    const int64_t size = m_state->m_fileSize;
    if (whence != SEEK_SET && whence != SEEK_CUR && (whence != SEEK_END || size == 0)) {
        return -1;
    }
    const int64_t origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m_state->m_position : size;
    const int64_t limit = size != 0 ? size : std::numeric_limits<int64_t>::max();
    if (offset < -origin || offset > limit - origin) {
        return -1;
    }
    const int64_t target = origin + offset;
    if (!m_readFails && m_state->Seek(target)) {
        return target;
    }
    return m_seekable && Reconnect(target) ? target : -1;
}

bool CCurlFile::Reconnect(int64_t position) {
    m_readFails = false;
    const int64_t size = m_state->m_fileSize;
    if (size != 0 && position == size) {
        m_state->SkipToEnd();  // A server would refuse the empty range.
        return true;
    }
    if (!m_multisession) {
        return ReconnectInPlace(position);
    }
    auto next = std::make_unique<CReadState>();
    next->AcquireSession(zantobase::CURL(m_url), true);
    if (!ConnectAt(*next, position, size)) {
        return false;
    }
    m_state = std::move(next);
    return true;
}

bool CCurlFile::ReconnectInPlace(int64_t position) {
    const int64_t size = m_state->m_fileSize;
    const int64_t resume = m_state->m_position;
    m_state->Disconnect();
    if (ConnectAt(*m_state, position, size)) {
        return true;
    }
    // The refused request has ended the only transfer, so it starts again where reading was. At the end
    // nothing is left to ask for, and a server would refuse the empty range.
    const bool atEnd = size != 0 && resume == size;
    if (atEnd || !ConnectAt(*m_state, resume, size)) {
        // Else Read() would report the end of the file where it lies further on.
        m_readFails = !atEnd;
        m_state->m_position = resume;
        m_state->m_fileSize = size;
    }
    return false;
}

bool CCurlFile::ConnectAt(CReadState& state, int64_t position, int64_t fileSize) {
    ApplyEasyOptions(state);
    const int status = state.Connect(kBufferSize, position, fileSize);
    if (IsRefusal(status) || !state.HasData()) {
        // A refusal may pass, so a later seek asks again; an empty reply is one too, with the status 0.
        // Only a session that has no handle gives no status, and no later seek would have one either.
        if (status < 0) {
            m_seekable = false;
        }
        state.Disconnect();
        return false;
    }
    CorrectContentType(state.m_header);
    return true;
}

int64_t CCurlFile::GetPosition() {
    return m_state->m_position;
}

int64_t CCurlFile::GetLength() {
    return m_state->m_fileSize;
}

int CCurlFile::GetLastCurlCode() {
    return m_state->m_lastCurlCode;
}

int CCurlFile::GetLastResponseCode() {
    return m_state->m_lastResponseCode;
}

std::string CCurlFile::GetHeaderMimeType() {
    return m_state->m_header.GetMimeType();
}

bool CCurlFile::Exists(const zantobase::CURL& url) {
    if (m_opened) {
        QMSLog::Log(kLogWarning, "Exist called on open file");
        return true;
    }
    m_state->AcquireSession(PrepareUrl(url), false);
    // A server that refuses HEAD still has the file.
    const bool found = ProbeStatus(kExistsTimeoutSeconds, url.GetProtocol() == "ftp");
    m_state->ReleaseSession();
    if (!found) {
        errno = ENOENT;
    }
    return found;
}

int CCurlFile::Stat(const zantobase::CURL& url, FileStat* status) {
    FileStat found{.mode = platform::kModeRegular, .size = GetLength()};
    if (m_opened) {
        QMSLog::Log(kLogWarning, "%s - Stat called on open file", "zantofs::CCurlFile::Stat");
    } else {
        const bool isFtp = url.GetProtocol() == "ftp";
        m_state->AcquireSession(PrepareUrl(url), false);
        const bool succeeded = ProbeStatus(kStatTimeoutSeconds, isFtp) && TakeStatus(isFtp, found);
        m_state->ReleaseSession();
        if (!succeeded) {
            errno = ENOENT;
            return -1;
        }
    }
    if (status != nullptr) {
        *status = found;
    }
    return 0;
}

void CCurlFile::ApplyProbeOptions(long timeoutSeconds) {
    XCURL::EasyHandle* easy = m_state->m_easyHandle;
    ApplyEasyOptions(*m_state);
    m_state->m_header.Clear();
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
    // A server that compresses would not tell the size.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, nullptr);
}

int CCurlFile::ProbeHead(long timeoutSeconds, bool isFtp) {
    XCURL::EasyHandle* easy = m_state->m_easyHandle;
    ApplyProbeOptions(timeoutSeconds);
    // The body is not refused here: libcurl hands an FTP file's time over as one, before it asks for the
    // size.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (isFtp) {
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    }
    return Perform(easy);
}

bool CCurlFile::ProbeStatus(long timeoutSeconds, bool isFtp) {
    XCURL::EasyHandle* easy = m_state->m_easyHandle;
    int result = ProbeHead(timeoutSeconds, isFtp);
    const bool headRefused =
        result == CURLE_GOT_NOTHING || result == CURLE_RECV_ERROR ||
        (result == CURLE_HTTP_RETURNED_ERROR && XCURL::GetResponseCode(easy) != kNotFoundStatus);
    if (headRefused) {
        ApplyProbeOptions(timeoutSeconds);
        curl_easy_setopt(easy, CURLOPT_RANGE, "0-0");
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
        result = Perform(easy);
    }
    if (result == CURLE_RANGE_ERROR) {
        curl_easy_setopt(easy, CURLOPT_RANGE, nullptr);
        result = Perform(easy);
    }
    return IsFound(result);
}

bool CCurlFile::TakeStatus(bool isFtp, FileStat& status) {
    XCURL::EasyHandle* easy = m_state->m_easyHandle;
    const std::string range = m_state->m_header.GetValue("Content-Range");
    const int64_t size = range.empty() ? m_state->GetContentLength() : GetRangeTotal(range);
    const char* contentType = nullptr;
    if ((size < 0 && isFtp) || curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType) != CURLE_OK) {
        return false;
    }
    CorrectContentType(m_state->m_header);
    status.size = std::max<int64_t>(size, 0);
    if (Contains(StringUtils::OrEmpty(contentType), "text/html")) {
        status.mode = platform::kModeDirectory;
    }
    curl_off_t time = -1;
    if (curl_easy_getinfo(easy, CURLINFO_FILETIME_T, &time) != CURLE_OK) {
        QMSLog::Log(kLogWarning, "%s - Cannot get curl filetime", "zantofs::CCurlFile::Stat");
    } else if (time != -1) {
        status.modifyTime = time;
    }
    return true;
}

}  // namespace zantofs
