#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/platform/Sockets.h"

/// A TCP connection for OpenSSL to read and write. OpenSSL's own raises SIGPIPE, leaks into the host's child
/// processes and can block for ever; this one does none of that. One thread at a time uses it.
class CSocketBio {
public:
    CSocketBio() = default;
    CSocketBio(const CSocketBio&) = delete;
    CSocketBio& operator=(const CSocketBio&) = delete;

    /// False when memory or descriptors have run out.
    bool Create();

    /// The name lookup comes first, and has only the resolver's own time-out.
    bool Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);

    /// Makes `ssl` use this connection. It must be freed before this object.
    void AttachTo(SSL* ssl);

    /// Reads and writes fail once this much time has passed from now.
    void SetTimeLimit(std::chrono::milliseconds limit);

private:
    static int Read(BIO* bio, char* data, int size);
    static int Write(BIO* bio, const char* data, int size);
    std::chrono::milliseconds TimeLeft() const;

    platform::Socket m_socket;
    std::chrono::steady_clock::time_point m_deadline;
    std::unique_ptr<BIO_METHOD, decltype(&BIO_meth_free)> m_method{nullptr, BIO_meth_free};
    std::unique_ptr<BIO, decltype(&BIO_vfree)> m_bio{nullptr, BIO_vfree};
};
