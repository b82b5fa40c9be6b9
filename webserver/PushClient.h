#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "webserver/SocketBio.h"

enum class PushResult {
    Sent = 0,
    NoCertificate = -1,
    NoPrivateKey = -2,
    NoConnectionObject = -3,
    NotConnected = -4,  ///< also when no gateway is configured
    NoTlsObject = -5,
    HandshakeFailed = -6,  ///< either side did not accept the other's certificate, for one
    NotWritten = -7,       ///< the write failed, or the payload is too long for a frame
    BadToken = -8,
};

/// Sends one push notification to the gateway of the settings, over a TLS connection of its own.
/// Only one thread at a time may send.
class CPushClient {
public:
    /// OpenSSL cleans up in an exit handler, which it registers when it is first used. An object whose
    /// destructor stops the sending thread calls this while it is built, so that it is destroyed before that.
    static void InitOpenSsl();

    /// Names the PEM file that holds the client certificate and its key. Any thread.
    static void SetCertFile(const std::string& path);

    /// Connecting, the handshake and the write give up after five seconds each. `token` is hexadecimal.
    /// Call it once; the connection closes with the object.
    PushResult SendNotification(std::string_view token, std::string_view payload);

private:
    /// Nothing once the connection stands.
    std::optional<PushResult> Open(const std::string& host);
    int WriteFrame(std::string_view token, std::string_view payload);
    bool ShutDownWithoutAlert();

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> m_context{nullptr, SSL_CTX_free};
    CSocketBio m_bio;
    std::unique_ptr<SSL, decltype(&SSL_free)> m_ssl{nullptr, SSL_free};
};
