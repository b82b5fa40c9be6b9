#include "ssdp/SsdpImpl.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include "ssdp/SsdpLog.h"
#include "ssdp/SsdpMsg.h"

namespace ssdp {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::WaitResult;

constexpr auto kLongestWait = 1s;
constexpr auto kAddressCheckInterval = 1s;
constexpr auto kAddressSettlePause = 200ms;
constexpr auto kRecvRetryPause = 1s;
constexpr auto kListenRetryPause = 500ms;

}  // namespace

CSsdpImpl::~CSsdpImpl() {
    if (m_started) {
        Stop();
    }
}

bool CSsdpImpl::InitLog(const std::string& folder, int level) {
    const bool opened = OpenLogFile(folder);
    SetLogThreshold(level);
    return opened;
}

void CSsdpImpl::SetEventHandler(std::shared_ptr<ISsdpEvent> handler) {
    SSDP_LOG(Info, "%d.", static_cast<int>(reinterpret_cast<intptr_t>(handler.get())));
    m_eventHandler = std::move(handler);
}

bool CSsdpImpl::Start(Mode mode) {
    SSDP_LOG(Debug, "begin. mode = %s. ", mode == Mode::Server ? "server" : "client");
    Stop(mode);
    m_mode = mode;
    m_stopping = false;
    m_stopWaker.emplace();
    SaveLocalAddresses();

    m_started = (mode == Mode::Server && StartServer()) || (mode == Mode::Client && StartClient());
    if (!m_started) {
        EndThreads();
        CloseSockets();
        SSDP_LOG(Error, "failed.");
        return false;
    }
    SSDP_LOG(Debug, "end.");
    return true;
}

// Both modes join the group before their thread starts, so that nothing sent after Start() has
// returned is missed. The threads make up for the sockets that cannot be had now.
bool CSsdpImpl::StartServer() {
    SSDP_LOG(Debug, "begin.");
    InitSendSockets();
    InitRecvSocket();
    if (!StartThread(m_mcastThread, &CSsdpImpl::McastThread)) {
        SSDP_LOG(Error, "failed.");
        return false;
    }
    DoPublished(kStateAdd);
    SSDP_LOG(Debug, "end.");
    return true;
}

bool CSsdpImpl::StartClient() {
    SSDP_LOG(Debug, "begin.");
    InitListenSocket();
    InitSendSockets();
    InitRecvSocket();
    if (!StartThread(m_mcastThread, &CSsdpImpl::McastThread) ||
        !StartThread(m_listenThread, &CSsdpImpl::ListenThread)) {
        SSDP_LOG(Error, "failed.");
        return false;
    }
    SSDP_LOG(Debug, "end.");
    return true;
}

void CSsdpImpl::Stop(Mode mode) {
    SSDP_LOG(Debug, "begin.");
    if (m_started) {
        SSDP_LOG(Debug, "run stop.");
        // The threads go first, or a late answer or announcement could undo the withdrawal.
        EndThreads();
        if (mode == Mode::Server) {
            DoPublished(kStateRemove);
        }
        CloseSockets();
    }
    SSDP_LOG(Debug, "end.");
    m_started = false;
}

bool CSsdpImpl::StartThread(std::thread& thread, void (CSsdpImpl::*body)()) {
    const auto run = [this, body] {
        // An exception, the sink's too, must end neither the host's process nor discovery.
        do {
            try {
                (this->*body)();
            } catch (const std::exception&) {
                m_stopWaker->Sleep(kLongestWait);
            }
        } while (!m_stopping);
    };
    try {
        thread = std::thread(run);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void CSsdpImpl::EndThreads() {
    m_stopping = true;
    m_stopWaker->Wake();
    if (m_mcastThread.joinable()) {
        m_mcastThread.join();
    }
    if (m_listenThread.joinable()) {
        m_listenThread.join();
    }
    m_answers.clear();  // each future waits for its thread
    m_stopWaker.reset();
}

void CSsdpImpl::McastThread() {
    SSDP_LOG(Debug, "begin.");
    // Listing the interfaces costs more than handling a datagram, so it goes by the clock.
    auto nextAddressCheck = Clock::now() + kAddressCheckInterval;
    while (!m_stopping) {
        if (!m_recvSocket.IsOpen()) {
            if (m_stopWaker->Sleep(kRecvRetryPause)) {
                InitRecvSocket();
            }
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextAddressCheck - Clock::now());
        if (left <= 0ms) {
            if (IsLocalAddressChanged()) {
                FollowAddressChange();
            }
            nextAddressCheck = Clock::now() + kAddressCheckInterval;
            continue;
        }
        const WaitResult result = platform::WaitReadable(m_recvSocket, left, &*m_stopWaker);
        if (result == WaitResult::Failed || (result == WaitResult::Ready && !ReceiveDatagram())) {
            SSDP_LOG(Error, "error[%d].", platform::LastSocketError());
            m_recvSocket.Close();
        }
    }
    SSDP_LOG(Debug, "end.");
}

void CSsdpImpl::FollowAddressChange() {
    // Saved first, so that a further change during the pauses is seen by the next check.
    SaveLocalAddresses();
    InitRecvSocket();
    InitSendSockets();
    if (m_stopWaker->Sleep(kAddressSettlePause)) {
        DoPublished(kStateAdd);
    }
}

void CSsdpImpl::ListenThread() {
    SSDP_LOG(Debug, "begin.");
    while (!m_stopping) {
        if (!m_listenSocket.IsOpen()) {
            if (m_stopWaker->Sleep(kListenRetryPause)) {
                InitListenSocket();
            }
            continue;
        }
        const WaitResult result = platform::WaitReadable(m_listenSocket, kLongestWait, &*m_stopWaker);
        if (result == WaitResult::Failed) {
            SSDP_LOG(Error, "error[%d].", platform::LastSocketError());
            m_listenSocket.Close();
        }
        if (result != WaitResult::Ready) {
            continue;
        }

        platform::Endpoint peer;
        if (const platform::Socket connection = m_listenSocket.Accept(&peer); connection.IsOpen()) {
            ReceiveAnswer(connection, peer.ip);
        } else {
            // When descriptors have run out, the connection stays queued and the loop would spin.
            SSDP_LOG(Error, "Accept new connection failed.");
            m_stopWaker->Sleep(kListenRetryPause);
        }
    }
    SSDP_LOG(Debug, "end.");
}

}  // namespace ssdp
