/*
 * Cuts the byte stream of a connection into whole messages, either binary frames or HTTP requests,
 * and builds the frames for answers. The caller fills the free space, commits the count and
 * extracts until nothing complete is left. Messages are views into the buffer, so they must be
 * used or copied before GetFreeSpace moves the bytes.
 */
#include "webserver/Framing.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/utils/StringUtils.h"
#include "webserver/HttpSyntax.h"

using namespace zantobase;

namespace {

constexpr char kFrameMarker = '$';
constexpr size_t kFrameLengthOffset = 2;
constexpr size_t kFrameLengthSize = 4;
constexpr std::string_view kFrameHeaderEnd = "\r\n";
// 2 + 4 + 2 = 8 bytes: the marker, a byte that is not checked, the length and the line end.
constexpr size_t kFrameHeaderSize = kFrameLengthOffset + kFrameLengthSize + kFrameHeaderEnd.size();

/// Unsigned, so that a negative length is simply too long.
uint32_t ReadFrameLength(std::string_view header) {
    uint32_t length = 0;
    for (size_t i = 0; i < kFrameLengthSize; ++i) {
        // Lowest byte first: 2C 01 00 00 gives 300. The cast to uint8_t keeps a byte from 80
        // upwards from turning negative.
        length |= uint32_t{static_cast<uint8_t>(header[kFrameLengthOffset + i])} << (8 * i);
    }
    return length;
}

/// 0 for a text without a number; nothing for a negative number or one that overflows.
std::optional<size_t> ReadLengthValue(std::string_view text) {
    int length = 0;
    // Serves only to detect overflow, as with 3000000000; the value itself comes from the
    // conversion below.
    if (std::from_chars(text.data(), text.data() + text.size(), length).ec ==
        std::errc::result_out_of_range) {
        return std::nullopt;
    }
    length = ConvertStringToInt(text);
    return length >= 0 ? std::optional<size_t>(length) : std::nullopt;
}

/// The length of the body behind a complete head; nothing when the head leaves its end in doubt.
std::optional<size_t> ReadBodyLength(std::string_view head) {
    std::optional<size_t> bodyLength;
    while (!head.empty()) {
        // A line end is always found, because the head is passed with the empty line that closes
        // it.
        const size_t lineLength = head.find(kHttpLineEnd);
        const auto header = HttpHeader::Parse(head.substr(0, lineLength));
        head.remove_prefix(lineLength + kHttpLineEnd.size());
        if (!header) {
            continue;
        }
        if (StringUtils::EqualsNoCase(header->name, "Transfer-Encoding")) {
            return std::nullopt;
        }
        if (StringUtils::EqualsNoCase(header->name, "Content-Length")) {
            const std::optional<size_t> length = ReadLengthValue(header->value);
            // Two equal lengths are accepted, but 5 and then 6 leave the end of the body in doubt.
            if (!length || (bodyLength && bodyLength != length)) {
                return std::nullopt;
            }
            bodyLength = length;
        }
    }
    return bodyLength.value_or(0);
}

}  // namespace

std::string BuildBinaryFrame(std::string_view payload) {
    // The braces make a string of these two characters; parentheses would take the marker as a
    // count.
    std::string frame{kFrameMarker, '\0'};
    for (size_t i = 0; i < kFrameLengthSize; ++i) {
        frame += static_cast<char>(payload.size() >> (8 * i));
    }
    frame.append(kFrameHeaderEnd).append(payload);
    return frame;
}

std::span<char> CReceiveBuffer::GetFreeSpace() {
    // Closing the gap here, and not at each cut, keeps a buffer full of tiny messages cheap.
    if (m_begin > 0) {
        // The two ranges may overlap, which memcpy does not allow.
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    return std::span(m_buffer).subspan(m_end);
}

void CReceiveBuffer::Commit(size_t count) {
    if (count == 0) {
        return;
    }
    if (!m_binary.has_value()) {
        // Decided once, by the very first byte, and kept for the whole connection.
        m_binary = m_buffer.front() == kFrameMarker;
    }
    m_end += count;
    m_starved = false;
}

CutResult CReceiveBuffer::ExtractMessage(std::string_view& message) {
    // After an incomplete result nothing is searched again until Commit brings new bytes.
    if (m_starved) {
        return CutResult::Incomplete;
    }
    const CutResult result = IsBinary() ? ExtractBinaryMessage(message) : ExtractHttpMessage(message);
    m_starved = result == CutResult::Incomplete;
    return result;
}

CutResult CReceiveBuffer::ExtractBinaryMessage(std::string_view& payload) {
    while (Held().size() >= kFrameHeaderSize) {
        const std::string_view header = Held().substr(0, kFrameHeaderSize);
        if (header.front() != kFrameMarker) {
            // Looks for the next marker byte by byte, whereas a marker without the line end costs
            // its whole header.
            ++m_begin;
            continue;
        }
        if (!header.ends_with(kFrameHeaderEnd)) {
            m_begin += kFrameHeaderSize;
            continue;
        }
        const size_t length = ReadFrameLength(header);
        // Such a frame could never fit, so waiting for the rest would never end.
        if (length > kCapacity - kFrameHeaderSize) {
            return CutResult::Invalid;
        }
        if (Held().size() < kFrameHeaderSize + length) {
            break;
        }
        payload = Held().substr(kFrameHeaderSize, length);
        m_begin += kFrameHeaderSize + length;
        return CutResult::Cut;
    }
    return CutResult::Incomplete;
}

CutResult CReceiveBuffer::ExtractHttpMessage(std::string_view& message) {
    const std::string_view held = Held();
    const size_t headEnd = held.find(kHttpHeadEnd);
    if (headEnd == std::string_view::npos) {
        // A full buffer without the end of a head can never be completed.
        return held.size() < kCapacity ? CutResult::Incomplete : CutResult::Invalid;
    }
    const std::string_view head = held.substr(0, headEnd + kHttpHeadEnd.size());
    const std::optional<size_t> bodyLength = ReadBodyLength(head);
    // The head lies within the buffer, so the subtraction cannot wrap, as adding a huge length
    // could.
    if (!bodyLength || *bodyLength > kCapacity - head.size()) {
        return CutResult::Invalid;
    }
    if (held.size() < head.size() + *bodyLength) {
        return CutResult::Incomplete;
    }
    message = held.substr(0, head.size() + *bodyLength);
    // Bytes behind the message stay for the next call: of 100 held, a head of 60 and a body of 20
    // leave 20.
    m_begin += message.size();
    return CutResult::Cut;
}
