#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/http/CircularBuffer.h"
#include "base/http/CurlFile.h"
#include "base/http/CurlSupport.h"
#include "base/http/HttpHeaderFields.h"

namespace zantofs {

/// One transfer of a CCurlFile. It has no thread: a read that finds too few bytes drives libcurl
/// until they have come. The session goes back to the pool with the object.
class CCurlFile::CReadState {
public:
    CReadState() = default;
    ~CReadState() { ReleaseSession(); }
    CReadState(const CReadState&) = delete;
    CReadState& operator=(const CReadState&) = delete;

    /// Takes a session for the URL's protocol and host, in exchange for the one that is held.
    /// Connect() needs one `withMultiHandle`.
    void AcquireSession(const zantobase::CURL& url, bool withMultiHandle);
    void ReleaseSession();

    /// Starts the transfer at `position` and waits for its first byte or its end. `fileSize` stands
    /// unless the answer tells the size. Gives the server's status, 0 when there is none, or -1.
    int Connect(uint32_t bufferSize, int64_t position = 0, int64_t fileSize = 0);
    /// Ends the transfer and forgets bytes, position and size; the session and the header stay.
    void Disconnect();
    /// Ends the transfer, and stands behind the last byte of a file of known size.
    void SkipToEnd();

    /// True when `want` bytes are buffered, the ring is full, or the transfer has ended with bytes
    /// left or cleanly. A transfer that broke off is disconnected.
    bool FillBuffer(uint32_t want);
    int32_t Read(void* target, int64_t count);
    bool ReadString(char* target, int size);
    /// Moves without a new request; false when `target` is behind or too far ahead. Bytes may have
    /// been dropped even then, and the position has moved with them.
    bool Seek(int64_t target);

    /// Keeps `code` and the server's status as the last codes.
    void RecordFailure(CURLcode code);

    bool HasData() const { return m_ring.GetFill() > 0; }
    /// The transfer has ended without an error, and FillBuffer() has got that far.
    bool IsComplete() const { return m_complete; }
    /// The length of the answer's body; -1 when it is not told, or is that of an encoded form.
    int64_t GetContentLength() const;

    /// libcurl's callbacks; `state` is the object. A null one refuses the body.
    static size_t WriteTrampoline(char* data, size_t size, size_t count, void* state);
    static size_t HeaderTrampoline(char* data, size_t size, size_t count, void* state);

    zantobase::XCURL::EasyHandle* m_easyHandle = nullptr;
    zantobase::XCURL::MultiHandle* m_multiHandle = nullptr;
    // The lists that the easy handle points to. During a seek two transfers run, each with its own.
    zantobase::XCURL::CStringList m_statusAliases;
    zantobase::XCURL::CStringList m_requestHeaders;

    zantobase::CHttpHeaderFields m_header;
    int64_t m_fileSize = 0;  ///< 0 when unknown.
    int64_t m_position = 0;
    int m_lastCurlCode = 0;
    int m_lastResponseCode = 0;

private:
    size_t WriteCallback(std::string_view bytes);
    size_t HeaderCallback(std::string_view line);
    size_t WriteToCaller(std::string_view bytes);
    size_t WriteToRing(std::string_view bytes);
    void MoveOverflowToRing();
    uint32_t TakeOverflow(char* target, uint32_t room);

    bool IsFilled(uint32_t want) const;
    bool IsAtEnd() const { return m_fileSize != 0 && m_position >= m_fileSize; }
    bool Perform();
    bool WaitForActivity();
    bool TakeResult();
    bool SkipTo(int64_t target);

    // While a Read() waits with nothing buffered, libcurl writes straight into its target, which saves
    // copying every byte through the ring.
    char* m_callerTarget = nullptr;
    size_t m_callerRoom = 0;
    size_t m_callerFilled = 0;
    zantobase::CCircularBuffer m_ring;
    uint32_t m_bufferSize = 0;
    std::string m_overflow;  ///< What the ring could not take, so that libcurl is never paused.
    size_t m_overflowTaken = 0;
    int m_stillRunning = 0;
    zantobase::XCURL::CHeaderWatch m_headerWatch;
    bool m_dataArrived = false;
    bool m_complete = false;
};

}  // namespace zantofs
