#include "webserver/TcpServer.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

#include "base/utils/Log.h"
#include "webserver/TcpServerApi.h"

using namespace std::chrono_literals;
using namespace zantobase;
using platform::WaitResult;

namespace {

constexpr int kWorkerCount = 5;
constexpr size_t kMaxConnections = 64;
constexpr int kBacklog = 1024;
constexpr int kSocketBufferSize = 1024 * 1024;

constexpr auto kWaitTimeout = 1s;
constexpr auto kWaitRetryPause = 1s;
constexpr auto kAcceptRetryPause = 100ms;

// A phone that has left the network gives up its connection after two minutes.
constexpr auto kKeepAliveIdle = 60s;
constexpr auto kKeepAliveInterval = 10s;
constexpr int kKeepAliveProbes = 6;

bool BindFirstFreePort(const platform::Socket& socket, int firstPort) {
    for (int port = firstPort; port <= UINT16_MAX; ++port) {
        if (socket.Bind({platform::kAnyAddress, static_cast<uint16_t>(port)})) {
            return true;
        }
    }
    return false;
}

void LogClosing(const platform::Endpoint& peer, const char* reason) {
    QMSLog::Log(kLogWarning, "tcpserver: Closing the connection from %s: %s.", peer.ip.c_str(), reason);
}

}  // namespace

template <void (CTcpServer::*Loop)()>
class CTcpServer::CLoopThread final : public CThread {
public:
    CLoopThread(const char* name, CTcpServer& server) : CThread(name), m_server(server) { Create(); }
    ~CLoopThread() override { StopThread(true); }

private:
    void Process() override { (m_server.*Loop)(); }

    CTcpServer& m_server;
};

bool CTcpServer::InitListenSocket(int port, int& boundPort) {
    platform::Socket socket = platform::Socket::CreateTcp();
    if (!socket.IsOpen()) {
        QMSLog::Log(kLogError, "tcpserver: Failed to create listen socket.");
        return false;
    }
    m_listenSocket.Close();
    socket.SetReuseAddress();
    if (!BindFirstFreePort(socket, port)) {
        QMSLog::Log(kLogError, "tcpserver: no port for tcp server");
        return false;
    }
    if (!socket.Listen(kBacklog)) {
        return false;
    }
    boundPort = socket.LocalEndpoint().port;
    m_listenSocket = std::move(socket);
    QMSLog::Log(kLogInfo, "tcpserver: Successfully initialized");
    return true;
}

void CTcpServer::StartThreads() {
    m_listenerWaker.emplace();
    m_receiverWaker.emplace();
    m_workQueue.SetSuspended(false);
    m_running = true;
    m_threads.push_back(std::make_unique<CListenThread>("TcpServerListener", *this));
    m_threads.push_back(std::make_unique<CRecvThread>("TcpRecvThread", *this));
    for (int i = 0; i < kWorkerCount; ++i) {
        m_threads.push_back(std::make_unique<CWorkerThread>("TcpServerWorker", *this));
    }
}

void CTcpServer::Stop() {
    QMSLog::Log(kLogInfo, "tcpserver: is stop.");
    if (m_running.exchange(false)) {
        m_listenerWaker->Wake();
        m_receiverWaker->Wake();
        m_workQueue.SetSuspended(true);
    }
    // Refuses new clients now, however long a worker stays in the host.
    m_listenSocket.Shutdown();
    for (size_t i = 0; i < m_threads.size(); ++i) {
        QMSLog::Log(kLogError, "tcpserver: Index: %d.", static_cast<int>(i));
        m_threads[i].reset();
    }
    m_threads.clear();
    m_listenSocket.Close();
    m_listenerWaker.reset();
    m_receiverWaker.reset();
}

void CTcpServer::RepeatWhileRunning(void (CTcpServer::*pass)(), const char* threadName) {
    while (m_running) {
        try {
            (this->*pass)();
        } catch (...) {
            QMSLog::Log(kLogError, "tcpserver: %s Exception. error = %d.", threadName, errno);
        }
    }
    QMSLog::Log(kLogError, "tcpserver: %s is end.", threadName);
}

void CTcpServer::ListenLoop() {
    QMSLog::Log(kLogInfo, "tcpserver: is start.");
    RepeatWhileRunning(&CTcpServer::ListenPass, "ListenThread");
}

void CTcpServer::ListenPass() {
    const WaitResult result = WaitReadable(m_listenSocket, kWaitTimeout, &*m_listenerWaker);
    if (result == WaitResult::Ready) {
        AcceptConnection();
    } else if (result == WaitResult::Failed) {
        QMSLog::Log(kLogWarning, "tcpserver: select failed.");
        m_listenerWaker->Sleep(kWaitRetryPause);
    }
}

void CTcpServer::AcceptConnection() {
    // Clients that send and hang up escape the limits on connections and on waiting items. While the workers
    // lag behind they would use up the host's descriptors, so the system's backlog holds them instead.
    if (m_connections.CountLingering() >= kMaxConnections) {
        QMSLog::Log(kLogWarning, "tcpserver: New connections wait for the workers.");
        m_listenerWaker->Sleep(kAcceptRetryPause);
        return;
    }
    QMSLog::Log(kLogDebug, "tcpserver: New connection detected.");
    platform::Endpoint peer;
    platform::Socket socket = m_listenSocket.Accept(&peer);
    if (!socket.IsOpen()) {
        QMSLog::Log(kLogError, "tcpserver: Accept of new connection failed.");
        // When descriptors have run out the client stays queued, and we would spin and flood the log.
        m_listenerWaker->Sleep(kAcceptRetryPause);
        return;
    }
    if (m_connections.Size() >= kMaxConnections) {
        LogClosing(peer, "too many connections");
        socket.Shutdown();
        return;
    }
    socket.SetBufferSizes(kSocketBufferSize, kSocketBufferSize);
    socket.SetNoDelay();
    socket.SetKeepAlive(kKeepAliveIdle, kKeepAliveInterval, kKeepAliveProbes);
    m_connections.Add(std::make_shared<CConnection>(std::move(socket), std::move(peer)));
    m_receiverWaker->Wake();
}

void CTcpServer::RecvLoop() {
    QMSLog::Log(kLogInfo, "tcpserver: RecvThread is start.");
    RepeatWhileRunning(&CTcpServer::RecvPass, "RecvThread");
}

// Cutting comes before the wait, not after the read: a connection whose backlog has ended may hold complete
// messages and never become readable again.
void CTcpServer::RecvPass() {
    std::vector<ConnectionPtr> connections = m_connections.GetSnapshot();
    std::erase_if(connections,
                  [this](const ConnectionPtr& connection) { return !QueueMessages(connection); });
    m_workQueue.WakeWorker();

    std::vector<const platform::Socket*> sockets;
    sockets.reserve(connections.size());
    for (const ConnectionPtr& connection : connections) {
        sockets.push_back(&connection->GetSocket());
    }
    std::vector<size_t> readable;
    const WaitResult result = WaitReadable(sockets, readable, kWaitTimeout, &*m_receiverWaker);
    if (result == WaitResult::Failed) {
        QMSLog::Log(kLogError, "tcpserver: RecvThread select error(%d).", platform::LastSocketError());
        return;
    }
    if (result == WaitResult::Woken) {
        m_receiverWaker->Reset();
    }
    for (const size_t index : readable) {
        Receive(connections[index]);
    }
}

// True when the connection is ready for more bytes.
bool CTcpServer::QueueMessages(const ConnectionPtr& connection) {
    while (!connection->IsBacklogged()) {
        std::string_view message;
        const CutResult result = connection->GetBuffer().ExtractMessage(message);
        if (result == CutResult::Incomplete) {
            return true;
        }
        if (result == CutResult::Invalid) {
            LogClosing(connection->GetPeer(), "invalid message");
            m_connections.Remove(connection);
            return false;
        }
        m_workQueue.PushWorkItem(CTcpWorkItem(connection, message));
    }
    return false;
}

void CTcpServer::Receive(const ConnectionPtr& connection) {
    const platform::ReceiveStatus status = connection->Recv();
    if (status == platform::ReceiveStatus::Failed) {
        QMSLog::Log(kLogError, "tcpserver: Recv error.");
        m_connections.Remove(connection);
    } else if (status == platform::ReceiveStatus::Closed) {
        m_connections.Remove(connection);
    }
}

void CTcpServer::WorkLoop() {
    QMSLog::Log(kLogInfo, "tcpserver: WorkThread is start.");
    while (const std::optional<CTcpWorkItem> item = m_workQueue.PopWorkItem()) {
        if (item->m_connection->RemoveWaitingItem()) {
            m_receiverWaker->Wake();
        }
        tcpserverapi::ProcessWorkItem(*item);
    }
    QMSLog::Log(kLogInfo, "tcpserver: WorkThread is end.");
}
