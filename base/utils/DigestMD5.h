#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace zantobase {

/// The MD5 digest (RFC 1321) of a stream of bytes. An object makes one digest and belongs to one thread.
class CDigestMD5 {
public:
    CDigestMD5();

    void Append(const void* bytes, size_t length);
    void Append(std::string_view text) { Append(text.data(), text.size()); }

    /// Finishes the digest and gives it as 32 upper-case hexadecimal digits.
    /// Empty when called again, or when the system's policy forbids MD5.
    std::string GetHexDigest();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> m_context;
};

}  // namespace zantobase
