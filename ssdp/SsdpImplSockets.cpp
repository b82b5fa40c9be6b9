#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "ssdp/SsdpImpl.h"
#include "ssdp/SsdpLog.h"
#include "ssdp/SsdpMsg.h"

namespace ssdp {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::ReceiveStatus;
using platform::Socket;
using platform::WaitResult;

constexpr int kMulticastTtl = 2;
constexpr int kListenPortsPerAttempt = 5;
/// Connections are served one at a time, so a slow peer holds up all the others.
constexpr auto kAnswerReadTime = 2s;

// Receiving is logged under the name of the thread that does it.
constexpr char kMcastThread[] = "ssdp::CSsdpImpl::McastThread";
constexpr char kListenThread[] = "ssdp::CSsdpImpl::ListenThread";

std::optional<CSsdpMsg> ParseReceived(const std::string& text, const char* thread, LogLevel level) {
    WriteLog(level, "%s: recv msg[%s].", thread, text.c_str());
    CSsdpMsg msg;
    if (msg.Parse(text)) {
        return msg;
    }
    WriteLog(LogLevel::Error, "%s: parse msg[%s] failed.", thread, text.c_str());
    return std::nullopt;
}

std::optional<CSsdpMsg> ReadRecord(const Socket& connection, const platform::Waker& cancel) {
    const auto deadline = Clock::now() + kAnswerReadTime;
    CRecordCollector collector;
    std::array<char, kMaxRecordSize> buffer;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms || platform::WaitReadable(connection, left, &cancel) != WaitResult::Ready) {
            return std::nullopt;
        }

        const platform::Received received = connection.Receive(buffer);
        if (received.status == ReceiveStatus::Closed) {
            WriteLog(LogLevel::Error, "%s: Remote connection closed.", kListenThread);
            return std::nullopt;
        }
        if (received.status == ReceiveStatus::Failed) {
            WriteLog(LogLevel::Error, "%s: error[%d].", kListenThread, platform::LastSocketError());
            return std::nullopt;
        }
        for (const char byte : std::span(buffer).first(received.size)) {
            if (collector.Add(byte)) {
                if (auto msg = ParseReceived(collector.GetText(), kListenThread, LogLevel::Info)) {
                    return msg;
                }
            }
            if (collector.IsFull()) {
                return std::nullopt;
            }
        }
    }
}

}  // namespace

bool CSsdpImpl::InitSendSockets() {
    SSDP_LOG(Debug, "begin.");
    const std::lock_guard lock(m_sendLock);
    UnInitSockets();
    const std::vector<std::string> addresses = platform::LocalIPv4Addresses();
    if (addresses.empty()) {
        return false;
    }

    for (const std::string& ip : addresses) {
        Socket socket = Socket::CreateUdp();
        if (!socket.IsOpen()) {
            SSDP_LOG(Error, "create socket failed.");
            return false;
        }
        if (!socket.Bind({ip, 0})) {
            SSDP_LOG(Error, "bind failed. [%s:%d]", ip.c_str(), 0);
            return false;
        }
        if (!socket.SetMulticastTtl(kMulticastTtl)) {
            SSDP_LOG(Error, "setsockopt IP_MULTICAST_TTL = 2 failed. [%s:%d]", ip.c_str(), 0);
            return false;
        }
        SSDP_LOG(Debug, "socket[%d %s:%d].", socket.Handle(), ip.c_str(), 0);
        m_sendSockets.push_back({std::move(socket), ip});
    }
    SSDP_LOG(Debug, "end.");
    return true;
}

bool CSsdpImpl::InitRecvSocket() {
    SSDP_LOG(Debug, "begin.");
    m_recvSocket.Close();
    Socket socket = Socket::CreateUdp();
    if (!socket.IsOpen()) {
        SSDP_LOG(Error, "create socket failed.");
        return false;
    }
    if (!socket.SetReuseAddress()) {
        SSDP_LOG(Error, "setsockopt SO_REUSEADDR = 1 failed.");
        return false;
    }
    if (!socket.Bind({platform::kAnyAddress, kGroupPort})) {
        SSDP_LOG(Error, "bind failed. [%s:%d]", "0", kGroupPort);
        return false;
    }
    if (!socket.SetMulticastLoopback()) {
        SSDP_LOG(Error, "setsockopt IP_MULTICAST_LOOP = 1 failed. [%s:%d]", "0", kGroupPort);
        return false;
    }

    // One membership is enough to go on with: Linux allows a socket twenty, and a machine that runs
    // containers can have more interfaces than that.
    const std::vector<std::string> addresses = platform::LocalIPv4Addresses();
    bool joined = false;
    for (const std::string& ip : addresses) {
        if (socket.JoinGroup(kGroupAddress, ip)) {
            joined = true;
        } else {
            SSDP_LOG(Error, "setsockopt IP_ADD_MEMBERSHIP failed, errno = %d. [%s:%d]",
                     platform::LastSocketError(), ip.c_str(), kGroupPort);
        }
    }
    // Without an address there is nothing to try again until one is added.
    if (joined || addresses.empty()) {
        m_recvSocket = std::move(socket);
    }
    if (joined) {
        SSDP_LOG(Debug, "end.");
    }
    return joined;
}

bool CSsdpImpl::InitListenSocket() {
    SSDP_LOG(Debug, "begin.");
    Socket socket = Socket::CreateTcp();
    if (!socket.IsOpen()) {
        SSDP_LOG(Error, "create socket failed.");
        return false;
    }
    socket.SetReuseAddress();
    for (int tries = 0; tries < kListenPortsPerAttempt; ++tries, ++m_listenPort) {
        const auto port = static_cast<uint16_t>(m_listenPort);
        if (!socket.Bind({platform::kAnyAddress, port})) {
            continue;
        }
        SSDP_LOG(Info, "bind succeed. socket[%d %s:%d]", socket.Handle(), "0", port);
        if (!socket.Listen()) {
            return false;
        }
        m_listenSocket = std::move(socket);
        SSDP_LOG(Debug, "end.");
        return true;
    }
    return false;
}

void CSsdpImpl::UnInitSockets() {
    SSDP_LOG(Debug, "");
    m_sendSockets.clear();
}

void CSsdpImpl::CloseSockets() {
    const std::lock_guard lock(m_sendLock);
    UnInitSockets();
    m_recvSocket.Close();
    m_listenSocket.Close();
}

bool CSsdpImpl::IsLocalAddressChanged() const {
    const std::vector<std::string> now = platform::LocalIPv4Addresses();
    return !std::is_permutation(now.begin(), now.end(), m_localAddresses.begin(), m_localAddresses.end());
}

void CSsdpImpl::SaveLocalAddresses() {
    m_localAddresses = platform::LocalIPv4Addresses();
}

bool CSsdpImpl::SendMcastMsg(const Socket& socket, const std::string& text) {
    return socket.SendTo(text, {kGroupAddress, kGroupPort});
}

bool CSsdpImpl::ReceiveDatagram() {
    std::array<char, kMaxRecordSize> buffer;
    platform::Endpoint sender;
    const platform::Received received = m_recvSocket.ReceiveFrom(buffer, sender);
    if (received.status == ReceiveStatus::Data) {
        const std::string text(buffer.data(), received.size);
        if (const auto msg = ParseReceived(text, kMcastThread, LogLevel::Notice)) {
            ProcessMsg(*msg, sender.ip);
        }
    } else if (received.status == ReceiveStatus::TooLong) {
        // The socket is sound. Making it anew would let any sender keep the engine deaf.
        WriteLog(LogLevel::Error, "%s: error[%d].", kMcastThread, platform::LastSocketError());
    }
    return received.status != ReceiveStatus::Failed;
}

void CSsdpImpl::ReceiveAnswer(const Socket& connection, const std::string& peerIp) {
    if (const auto msg = ReadRecord(connection, *m_stopWaker)) {
        ProcessMsg(*msg, peerIp);
    }
}

}  // namespace ssdp
