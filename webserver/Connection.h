#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform/Sockets.h"
#include "webserver/Framing.h"

/// One client. The receiver alone reads it, any worker may answer on it, and its socket closes when the last
/// of them lets go. With a socket that is not open it serves to feed the server bytes by hand.
class CConnection {
public:
    /// A connection with this many work items waiting is not read until a worker takes one.
    static constexpr int kMaxWaitingItems = 64;

    CConnection(platform::Socket socket, platform::Endpoint peer);
    ~CConnection() { m_socket.Shutdown(); }

    const platform::Socket& GetSocket() const { return m_socket; }
    const platform::Endpoint& GetPeer() const { return m_peer; }
    CReceiveBuffer& GetBuffer() { return m_buffer; }

    /// Takes what has arrived into the buffer, which must have room. Does not block.
    platform::ReceiveStatus Recv();

    /// Sends one answer whole, never mixed with another, within a second. Otherwise it ends the connection,
    /// whose client could no longer tell where the next answer begins, and gives false.
    bool Send(std::string_view answer);

    /// Closes the connection after the answer in progress, for a client that is owed an answer that cannot be
    /// given. Every later send fails at once, and what the client sent is no longer read.
    void End();

    bool IsBacklogged() const { return m_waitingItems >= kMaxWaitingItems; }
    void AddWaitingItem() { ++m_waitingItems; }
    /// True when this ends a backlog.
    bool RemoveWaitingItem() { return m_waitingItems-- == kMaxWaitingItems; }

private:
    void EndWhileSending();

    const platform::Socket m_socket;
    const platform::Endpoint m_peer;
    std::mutex m_sendLock;
    std::atomic<bool> m_sendFailed = false;
    std::atomic<int> m_waitingItems = 0;
    CReceiveBuffer m_buffer;
};

using ConnectionPtr = std::shared_ptr<CConnection>;

/// The connections that are being read, by socket. Any thread.
class CConnectionMap {
public:
    void Add(const ConnectionPtr& connection);
    void Remove(const ConnectionPtr& connection);
    size_t Size() const;
    /// How many removed connections are still held open by their work items.
    size_t CountLingering();
    /// In the order of their sockets.
    std::vector<ConnectionPtr> GetSnapshot() const;

private:
    mutable std::mutex m_lock;
    std::map<int, ConnectionPtr> m_map;
    std::vector<std::weak_ptr<CConnection>> m_removed;
};
