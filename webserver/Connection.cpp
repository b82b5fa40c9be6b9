/*
 * Carries bytes between a client's socket and its buffer, and keeps track of which connections are
 * open. One thread receives while several may send, so sends take a lock and a failed one marks
 * the connection for the receiver. The map hands out shared pointers, so a removed connection
 * lives on until its last user lets go.
 */
#include "webserver/Connection.h"

#include <chrono>
#include <utility>

namespace {

constexpr std::chrono::seconds kSendTimeout{1};

}  // namespace

CConnection::CConnection(platform::Socket socket, platform::Endpoint peer)
    : m_socket(std::move(socket)), m_peer(std::move(peer)) {}

platform::ReceiveStatus CConnection::Recv() {
    // A socket that was shut down still hands out what it had received, but nobody could answer that.
    if (m_sendFailed) {
        return platform::ReceiveStatus::Closed;
    }
    const platform::Received received = m_socket.Receive(m_buffer.GetFreeSpace());
    m_buffer.Commit(received.size);
    return received.status;
}

bool CConnection::Send(std::string_view answer) {
    const std::lock_guard lock(m_sendLock);
    if (m_socket.SendAll(answer, kSendTimeout)) {
        return true;
    }
    // From here on every send fails at once, so a client that never reads costs a single time-out.
    EndWhileSending();
    return false;
}

void CConnection::End() {
    const std::lock_guard lock(m_sendLock);
    EndWhileSending();
}

void CConnection::EndWhileSending() {
    // Set before the shutdown, so a receiver woken by it already sees the flag and reads no more.
    // Callers hold m_sendLock, so no answer is cut off halfway.
    m_sendFailed = true;
    m_socket.Shutdown();
}

void CConnectionMap::Add(const ConnectionPtr& connection) {
    const std::lock_guard lock(m_lock);
    m_map[connection->GetSocket().Handle()] = connection;
}

void CConnectionMap::Remove(const ConnectionPtr& connection) {
    const std::lock_guard lock(m_lock);
    // The caller's pointer keeps the socket open, so its number cannot yet belong to a newer
    // connection.
    m_map.erase(connection->GetSocket().Handle());
    m_removed.push_back(connection);
}

size_t CConnectionMap::CountLingering() {
    const std::lock_guard lock(m_lock);
    std::erase_if(m_removed, [](const std::weak_ptr<CConnection>& removed) { return removed.expired(); });
    return m_removed.size();
}

size_t CConnectionMap::Size() const {
    const std::lock_guard lock(m_lock);
    return m_map.size();
}

std::vector<ConnectionPtr> CConnectionMap::GetSnapshot() const {
    const std::lock_guard lock(m_lock);
    // Copied so that callers can walk the connections without the lock while others are removed.
    std::vector<ConnectionPtr> snapshot;
    snapshot.reserve(m_map.size());
    for (const auto& [socket, connection] : m_map) {
        snapshot.push_back(connection);
    }
    return snapshot;
}
