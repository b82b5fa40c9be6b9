#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/platform/Sockets.h"

struct ssl_ctx_st;

namespace testsupport {

struct PushGatewayOptions {
    std::string certificateFile;  ///< its own, from TestCertificates
    std::string caFile;           ///< the authority that must have issued a client's certificate
    bool tls12 = false;           ///< instead of TLS 1.3
    /// Runs on the gateway's thread whenever a client has shown its certificate. With `tls12` that client is
    /// still waiting for the handshake to end.
    std::function<void()> onClientCertificate;
};

/// A push gateway on port 2195 of loopback, from construction to the end of the scope. It serves one
/// connection at a time, demands a client certificate, and keeps the notifications of well-formed frames.
class PushGatewayStandIn {
public:
    static constexpr uint16_t kPort = 2195;

    struct Notification {
        std::string token;  ///< in lower-case hexadecimal
        std::string payload;
        uint32_t identifier = 0;
        uint32_t expirationDate = 0;
        uint32_t priority = 0;
    };

    /// Throws when it cannot start.
    explicit PushGatewayStandIn(PushGatewayOptions options);
    ~PushGatewayStandIn();

    std::vector<Notification> Notifications() const;
    int ConnectionCount() const { return m_connectionCount; }

private:
    void Run();
    void Serve(const platform::Socket& client);

    PushGatewayOptions m_options;
    std::shared_ptr<ssl_ctx_st> m_context;
    platform::Socket m_listener = platform::Socket::CreateTcp();
    platform::Waker m_stop;
    std::atomic<int> m_connectionCount = 0;
    mutable std::mutex m_lock;
    std::vector<Notification> m_notifications;
    std::thread m_thread;
};

}  // namespace testsupport
