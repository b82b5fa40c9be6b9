#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/platform/Sockets.h"
#include "tests/support/Sandbox.h"

namespace testsupport {

/// A member of the discovery group that deals in bare bytes. It shares no code with the engine, so that the
/// two cannot agree on a mistake.
class DiscoveryPeer {
public:
    /// Joins the group on the interface of `address`, and sends from there. Throws on failure.
    explicit DiscoveryPeer(const std::string& address = kSandboxAddress);

    void Send(const std::string& datagram) const;

    /// The next datagram that begins with `prefix`, the peer's own ones included.
    std::optional<std::string> Receive(const std::string& prefix = "",
                                       std::chrono::milliseconds limit = std::chrono::seconds(30),
                                       const platform::Waker* cancel = nullptr) const;

private:
    platform::Socket m_receiver = platform::Socket::CreateUdp();
    platform::Socket m_sender = platform::Socket::CreateUdp();
};

/// How the two kinds of record begin.
inline constexpr char kPublishPrefix[] = "#begin\ncmd=publish\n";
inline constexpr char kSearchPrefix[] = "#begin\ncmd=search\n";

/// The text of a publish record; by default a media-server device announces itself.
struct PublishRecord {
    std::string name = "Den";
    std::string uuid = "uuid-1";
    std::string ip = kSandboxAddress;
    std::string port = "32080";
    std::string service = "_lorvimex-web._tcp";
    std::string type = "qms-box";
    std::string state = "add";

    std::string Text() const;
};

/// Connects and sends `bytes`, as the answer to a search does. The result is not open when that fails.
platform::Socket SendOverTcp(const platform::Endpoint& target, const std::string& bytes);

}  // namespace testsupport
