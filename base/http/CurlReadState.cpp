#include "base/http/CurlReadState.h"

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <new>

#include "base/http/DllLibCurl.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

using namespace zantobase;

namespace zantofs {
namespace {

constexpr uint32_t kBuffersPerRing = 3;
constexpr int kLongestWaitMs = 200;

XCURL::DllLibCurlGlobal& Curl() {
    return XCURL::DllLibCurlGlobal::Instance();
}

bool IsBreakOff(CURLcode result) {
    return result == CURLE_PARTIAL_FILE || result == CURLE_OPERATION_TIMEDOUT || result == CURLE_RECV_ERROR;
}

void LogSeekFailure(const char* message) {
    QMSLog::Log(kLogWarning, "zantofs::CCurlFile::CReadState::Seek - %s", message);
}

}  // namespace

void CCurlFile::CReadState::AcquireSession(const zantobase::CURL& url, bool withMultiHandle) {
    ReleaseSession();
    Curl().AcquireSession(url.GetProtocol(), url.GetHostName(), &m_easyHandle,
                          withMultiHandle ? &m_multiHandle : nullptr);
}

void CCurlFile::CReadState::ReleaseSession() {
    Disconnect();
    if (m_easyHandle != nullptr) {
        Curl().ReleaseSession(&m_easyHandle, &m_multiHandle);
    }
}

int CCurlFile::CReadState::Connect(uint32_t bufferSize, int64_t position, int64_t fileSize) {
    curl_easy_setopt(m_easyHandle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(position));
    // libcurl receives up to a hundred of these in one go, which is what bounds the overflow.
    curl_easy_setopt(m_easyHandle, CURLOPT_BUFFERSIZE, static_cast<long>(bufferSize));
    Curl().curl_multi_add_handle(m_multiHandle, m_easyHandle);

    m_bufferSize = bufferSize;
    m_ring.Create(kBuffersPerRing * bufferSize);
    m_position = position;
    m_fileSize = fileSize;
    m_header.Clear();
    m_headerWatch = {};
    m_stillRunning = 1;
    m_dataArrived = false;

    if (FillBuffer(1)) {
        const int64_t length = GetContentLength();
        if (length >= 0 && length <= std::numeric_limits<int64_t>::max() - position) {
            m_fileSize = position + length;
        }
    }
    return XCURL::GetResponseCode(m_easyHandle);
}

void CCurlFile::CReadState::Disconnect() {
    if (m_easyHandle != nullptr && m_multiHandle != nullptr) {
        Curl().curl_multi_remove_handle(m_multiHandle, m_easyHandle);
    }
    m_ring.Destroy();
    m_overflow = std::string();
    m_overflowTaken = 0;
    m_position = 0;
    m_fileSize = 0;
    m_bufferSize = 0;
    m_stillRunning = 0;
    m_complete = false;
}

void CCurlFile::CReadState::SkipToEnd() {
    const int64_t fileSize = m_fileSize;
    Disconnect();
    m_position = m_fileSize = fileSize;
}

int64_t CCurlFile::CReadState::GetContentLength() const {
    const std::string encoding = m_header.GetValue("Content-Encoding");
    curl_off_t length = -1;
    if (encoding.empty() || StringUtils::EqualsNoCase(encoding, "identity")) {
        curl_easy_getinfo(m_easyHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    }
    return length;
}

void CCurlFile::CReadState::RecordFailure(CURLcode code) {
    m_lastCurlCode = code;
    m_lastResponseCode = XCURL::GetResponseCode(m_easyHandle);
}

size_t CCurlFile::CReadState::WriteTrampoline(char* data, size_t size, size_t count, void* state) {
    return state != nullptr ? static_cast<CReadState*>(state)->WriteCallback({data, size * count}) : 0;
}

size_t CCurlFile::CReadState::HeaderTrampoline(char* data, size_t size, size_t count, void* state) {
    return static_cast<CReadState*>(state)->HeaderCallback({data, size * count});
}

size_t CCurlFile::CReadState::WriteCallback(std::string_view bytes) {
    m_dataArrived = true;
    MoveOverflowToRing();
    std::string_view rest = bytes.substr(WriteToCaller(bytes));
    rest.remove_prefix(WriteToRing(rest));
    try {
        m_overflow.append(rest);
        return bytes.size();
    } catch (const std::bad_alloc&) {
        const size_t held = m_overflow.size();
        m_overflow = std::string();
        m_overflowTaken = 0;
        QMSLog::Log(kLogWarning, "%s - Failed to grow overflow buffer from %zu bytes to %zu bytes",
                    "zantofs::CCurlFile::CReadState::WriteCallback", held, held + rest.size());
        return 0;
    }
}

size_t CCurlFile::CReadState::HeaderCallback(std::string_view line) {
    m_headerWatch.TakeLine(line);
    // No exception may pass through libcurl.
    try {
        m_header.Parse(line.substr(0, line.find('\0')));
        return line.size();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

size_t CCurlFile::CReadState::WriteToCaller(std::string_view bytes) {
    const size_t count = std::min(bytes.size(), m_callerRoom - m_callerFilled);
    if (count > 0) {
        std::copy_n(bytes.data(), count, m_callerTarget + m_callerFilled);
        m_callerFilled += count;
    }
    return count;
}

size_t CCurlFile::CReadState::WriteToRing(std::string_view bytes) {
    const auto count = static_cast<uint32_t>(std::min<size_t>(bytes.size(), m_ring.GetFreeSpace()));
    m_ring.WriteData(bytes.data(), count);
    return count;
}

void CCurlFile::CReadState::MoveOverflowToRing() {
    if (m_overflow.empty()) {
        return;
    }
    // Erasing from the front instead would take quadratic time for a well-compressed answer.
    m_overflowTaken += WriteToRing(std::string_view(m_overflow).substr(m_overflowTaken));
    if (m_overflowTaken == m_overflow.size()) {
        m_overflow.clear();
        m_overflowTaken = 0;
    }
}

uint32_t CCurlFile::CReadState::TakeOverflow(char* target, uint32_t room) {
    const auto count = static_cast<uint32_t>(std::min<size_t>(room, m_overflow.size() - m_overflowTaken));
    std::copy_n(m_overflow.data() + m_overflowTaken, count, target);
    m_overflowTaken += count;
    if (m_overflowTaken == m_overflow.size()) {
        m_overflow.clear();
        m_overflowTaken = 0;
    }
    return count;
}

bool CCurlFile::CReadState::IsFilled(uint32_t want) const {
    return m_ring.GetFill() + m_callerFilled >= want || m_ring.GetFreeSpace() == 0;
}

bool CCurlFile::CReadState::FillBuffer(uint32_t want) {
    MoveOverflowToRing();
    while (!IsFilled(want)) {
        if (m_stillRunning == 0) {
            return HasData() || TakeResult();
        }
        if (!Perform() || (m_stillRunning != 0 && !IsFilled(want) && !WaitForActivity())) {
            RecordFailure(CURLE_RECV_ERROR);
            return false;
        }
    }
    return true;
}

bool CCurlFile::CReadState::Perform() {
    const CURLMcode result = Curl().curl_multi_perform(m_multiHandle, &m_stillRunning);
    if (result != CURLM_OK) {
        QMSLog::Log(kLogWarning, "%s - curl multi perform failed with code %d, aborting",
                    "zantofs::CCurlFile::CReadState::FillBuffer", result);
    }
    return result == CURLM_OK;
}

bool CCurlFile::CReadState::WaitForActivity() {
    // Unlike select(), this copes with descriptors above 1023 and waits even when there is no socket yet.
    const CURLMcode result = curl_multi_poll(m_multiHandle, nullptr, 0, kLongestWaitMs, nullptr);
    if (result != CURLM_OK) {
        QMSLog::Log(kLogWarning, "CCurlFile::FillBuffer - Failed with socket error:%s",
                    curl_multi_strerror(result));
    }
    return result == CURLM_OK;
}

bool CCurlFile::CReadState::TakeResult() {
    int left = 0;
    const CURLMsg* message = Curl().curl_multi_info_read(m_multiHandle, &left);
    if (message == nullptr || message->msg != CURLMSG_DONE) {
        return false;
    }
    CURLcode result = message->data.result;
    if (result == CURLE_OK && m_headerWatch.IsCutOff()) {
        result = CURLE_PARTIAL_FILE;
    }
    m_complete = result == CURLE_OK;
    if (!m_complete) {
        RecordFailure(result);
    }
    if (m_dataArrived && IsBreakOff(result)) {
        Disconnect();
    }
    return m_complete;
}

int32_t CCurlFile::CReadState::Read(void* target, int64_t count) {
    char* const out = static_cast<char*>(target);
    const auto wanted =
        static_cast<uint32_t>(std::clamp<int64_t>(count, 0, std::numeric_limits<int32_t>::max()));
    // Buffered bytes are taken where they wait, without a stop in the ring. Only with none may new
    // ones go straight to the caller; else they would overtake.
    const bool waiting = m_ring.GetFill() > 0 || !m_overflow.empty();
    if (!waiting) {
        m_callerTarget = out;
        m_callerRoom = wanted;
    }
    const bool filled = waiting || IsAtEnd() || FillBuffer(1);
    auto taken = static_cast<uint32_t>(m_callerFilled);
    m_callerTarget = nullptr;
    m_callerRoom = m_callerFilled = 0;
    // Bytes that were written to the caller count even when libcurl then failed.
    if (!filled && taken == 0) {
        return 0;
    }
    const uint32_t buffered = std::min(wanted - taken, m_ring.GetFill());
    m_ring.ReadData(out + taken, buffered);
    taken += buffered;
    // Room left means that the ring is empty, so what waits behind it comes next.
    taken += TakeOverflow(out + taken, wanted - taken);
    m_position += taken;
    return static_cast<int32_t>(taken);
}

bool CCurlFile::CReadState::ReadString(char* target, int size) {
    if (size <= 0 || (!IsAtEnd() && !FillBuffer(size))) {
        return false;
    }
    if (!HasData() && m_fileSize != 0 && m_position != m_fileSize) {
        QMSLog::Log(kLogWarning,
                    "%s - Transfer ended before entire file was retrieved pos %" PRId64 ", size %" PRId64,
                    "zantofs::CCurlFile::CReadState::ReadString", m_position, m_fileSize);
        return false;
    }
    int count = 0;
    while (count < size - 1 && m_ring.ReadData(target + count, 1)) {
        if (target[count++] == '\n') {
            break;
        }
    }
    target[count] = '\0';
    m_position += count;
    return count > 0;
}

bool CCurlFile::CReadState::SkipTo(int64_t target) {
    const int64_t distance = target - m_position;
    if (distance < 0 || distance > m_ring.GetFill()) {
        return false;
    }
    m_ring.SkipBytes(static_cast<int32_t>(distance));
    m_position = target;
    return true;
}

bool CCurlFile::CReadState::Seek(int64_t target) {
    if (SkipTo(target)) {
        return true;
    }
    if (target < m_position || target - m_position >= m_bufferSize) {
        return false;
    }
    const bool dropsBytes = HasData();
    SkipTo(m_position + m_ring.GetFill());
    const bool filled = FillBuffer(m_bufferSize);
    if (filled && SkipTo(target)) {
        return true;
    }
    if (filled) {
        LogSeekFailure("Failed to skip to position after having filled buffer");
    }
    if (dropsBytes) {
        LogSeekFailure(filled ? "Failed to restore position after failed seek"
                              : "Failed to restore position after failed fill");
    }
    return false;
}

}  // namespace zantofs
