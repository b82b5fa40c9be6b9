/*
 * Exchanges discovery records as plain text: datagrams through a multicast group, and single
 * messages over TCP. A peer receives on the group's port with one socket and sends from a port of
 * its own with another. PublishRecord::Text builds the message that either way can carry.
 */
#include "tests/support/DiscoveryPeer.h"

#include <stdexcept>

namespace testsupport {
namespace {

constexpr char kGroup[] = "234.5.6.7";
constexpr uint16_t kPort = 8998;
constexpr std::chrono::seconds kTcpTimeout(10);

}  // namespace

DiscoveryPeer::DiscoveryPeer(const std::string& address) {
    // The address is made reusable before the bind, which is when it counts: other members on this
    // machine bind the same port. The sender's port 0 lets the system choose.
    if (!m_receiver.SetReuseAddress() || !m_receiver.Bind({platform::kAnyAddress, kPort}) ||
        !m_receiver.JoinGroup(kGroup, address) || !m_sender.Bind({address, 0})) {
        throw std::runtime_error("cannot join the discovery group on " + address);
    }
}

void DiscoveryPeer::Send(const std::string& datagram) const {
    m_sender.SendTo(datagram, {kGroup, kPort});
}

std::optional<std::string> DiscoveryPeer::Receive(const std::string& prefix, std::chrono::milliseconds limit,
                                                  const platform::Waker* cancel) const {
    char buffer[4096];
    platform::Endpoint sender;
    // The limit holds for each wait, not for the whole call: a datagram with another prefix is
    // dropped and the wait starts afresh.
    while (platform::WaitReadable(m_receiver, limit, cancel) == platform::WaitResult::Ready) {
        const std::string datagram(buffer, m_receiver.ReceiveFrom(buffer, sender).size);
        if (datagram.starts_with(prefix)) {
            return datagram;
        }
    }
    return std::nullopt;
}

std::string PublishRecord::Text() const {
    // The parentheses make a std::string first; two character arrays cannot be added.
    return kPublishPrefix + ("devicename=" + name) + "\ndeviceuuid=" + uuid + "\nservicehostip=" + ip +
           "\nservicehostport=" + port + "\nservicename=" + service + "\nservicetype=" + type +
           "\nstate=" + state + "\n#end";
}

platform::Socket SendOverTcp(const platform::Endpoint& target, const std::string& bytes) {
    platform::Socket socket = platform::Socket::CreateTcp();
    if (!socket.Connect(target, kTcpTimeout) || !socket.SendAll(bytes, kTcpTimeout)) {
        socket.Close();
    }
    return socket;
}

}  // namespace testsupport
