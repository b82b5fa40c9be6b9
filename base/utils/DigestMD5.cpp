#include "base/utils/DigestMD5.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include "base/utils/StringUtils.h"

namespace zantobase {

CDigestMD5::CDigestMD5() : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (m_context && !EVP_DigestInit_ex(m_context.get(), EVP_md5(), nullptr)) {
        m_context.reset();
        // An error left in the thread's queue would be blamed on its next TLS call.
        ERR_clear_error();
    }
}

void CDigestMD5::Append(const void* bytes, size_t length) {
    if (m_context && !EVP_DigestUpdate(m_context.get(), bytes, length)) {
        m_context.reset();
    }
}

std::string CDigestMD5::GetHexDigest() {
    const auto context = std::move(m_context);
    unsigned char digest[MD5_DIGEST_LENGTH];
    if (!context || !EVP_DigestFinal_ex(context.get(), digest, nullptr)) {
        return {};
    }
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += StringUtils::Format("%02X", byte);
    }
    return hex;
}

}  // namespace zantobase
