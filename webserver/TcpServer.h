#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "base/platform/Sockets.h"
#include "base/utils/Thread.h"
#include "webserver/Connection.h"
#include "webserver/WorkQueue.h"

/// The network side of the web server: a listener accepts up to 64 connections, one receiver reads them all
/// and queues their messages, and five workers answer. One thread at a time starts and stops it.
class CTcpServer {
public:
    ~CTcpServer() { Stop(); }

    /// Listens on all interfaces, on the first free port from `port` upward; with 0 the system chooses.
    /// Only while the server is stopped. On failure `boundPort` is left as it was.
    bool InitListenSocket(int port, int& boundPort);

    void StartThreads();

    /// Waits for the items that the workers have in hand and stops listening. Connections and queued items
    /// stay, and are served again after the next `StartThreads`.
    void Stop();

private:
    void ListenLoop();
    void RecvLoop();
    void WorkLoop();

    template <void (CTcpServer::*Loop)()>
    class CLoopThread;
    using CListenThread = CLoopThread<&CTcpServer::ListenLoop>;
    using CRecvThread = CLoopThread<&CTcpServer::RecvLoop>;
    using CWorkerThread = CLoopThread<&CTcpServer::WorkLoop>;

    void RepeatWhileRunning(void (CTcpServer::*pass)(), const char* threadName);
    void ListenPass();
    void AcceptConnection();
    void RecvPass();
    bool QueueMessages(const ConnectionPtr& connection);
    void Receive(const ConnectionPtr& connection);

    std::atomic<bool> m_running = false;
    platform::Socket m_listenSocket;
    std::optional<platform::Waker> m_listenerWaker;  ///< both wakers exist while the threads do
    std::optional<platform::Waker> m_receiverWaker;
    std::vector<std::unique_ptr<zantobase::CThread>> m_threads;
    CConnectionMap m_connections;
    CWorkQueue m_workQueue;
};
