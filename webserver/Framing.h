#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// One binary frame: "$", a type byte, the payload's length in 32 bits (little-endian), CR LF, the payload.
std::string BuildBinaryFrame(std::string_view payload);

enum class CutResult {
    Cut,         ///< one message was taken out
    Incomplete,  ///< more bytes are needed
    Invalid,     ///< no further bytes can make a message of these
};

/// Collects the bytes of one connection and cuts them into HTTP messages or binary frames.
/// Never allocates. One thread at a time uses it.
class CReceiveBuffer {
public:
    /// No message, with its head or header, can be longer.
    static constexpr size_t kCapacity = 16384;

    /// Where the next bytes go; `Commit` then tells how many came. Never empty after an incomplete cut.
    std::span<char> GetFreeSpace();
    void Commit(size_t count);

    /// Whether the very first byte was "$". That holds for the connection's whole life.
    bool IsBinary() const { return m_binary.value_or(false); }

    /// Cuts the next message of the connection's kind: a frame's payload, or an HTTP head with its body.
    /// `message` is valid until the next `GetFreeSpace`.
    CutResult ExtractMessage(std::string_view& message);

private:
    CutResult ExtractBinaryMessage(std::string_view& payload);
    CutResult ExtractHttpMessage(std::string_view& message);
    std::string_view Held() const { return {m_buffer.data() + m_begin, m_end - m_begin}; }

    std::array<char, kCapacity> m_buffer{};
    size_t m_begin = 0;
    size_t m_end = 0;
    std::optional<bool> m_binary;
    bool m_starved = true;  ///< nothing came since a cut was incomplete, so there is no use in trying again
};
