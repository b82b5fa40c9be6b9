#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/platform/Sockets.h"
#include "ssdp/ISsdp.h"

namespace ssdp {

class CSsdpMsg;

inline constexpr char kGroupAddress[] = "234.5.6.7";
inline constexpr uint16_t kGroupPort = 8998;
/// A client takes the answers to its searches on the first free TCP port from this one on.
inline constexpr uint16_t kFirstListenPort = 8998;

/// The discovery engine. Announcements and searches go to the multicast group, once from every
/// local address; the answer to a search comes back over TCP.
/// A stopped engine has no socket and no thread, and the destructor stops it.
class CSsdpImpl final : public ISsdp {
public:
    CSsdpImpl() = default;
    ~CSsdpImpl();

    bool InitLog(const std::string& folder, int level) override;
    bool Add(const Service& service) override;
    bool Rmv(const std::string& serviceName) override;
    void SetEventHandler(std::shared_ptr<ISsdpEvent> handler) override;
    bool IsStarted() const override { return m_started; }
    bool Start(Mode mode) override;
    void Stop() override { Stop(m_mode); }
    bool Search(const std::string& serviceName) override;
    int GetSearchedServices(ServiceMap& services) const override;

private:
    struct SendSocket {
        platform::Socket socket;
        std::string ip;
    };

    // SsdpImpl.cpp: start, stop and the two threads.
    bool StartServer();
    bool StartClient();
    void Stop(Mode mode);  ///< withdraws the services if `mode` is Server
    bool StartThread(std::thread& thread, void (CSsdpImpl::*body)());
    void EndThreads();
    void McastThread();
    void ListenThread();
    void FollowAddressChange();

    // SsdpImplSockets.cpp
    bool InitSendSockets();
    bool InitRecvSocket();
    bool InitListenSocket();
    void UnInitSockets();  ///< with m_sendLock held
    void CloseSockets();
    bool IsLocalAddressChanged() const;
    void SaveLocalAddresses();
    static bool SendMcastMsg(const platform::Socket& socket, const std::string& text);
    bool ReceiveDatagram();  ///< false when the socket is broken
    void ReceiveAnswer(const platform::Socket& connection, const std::string& peerIp);

    // SsdpImplServices.cpp: what the records mean.
    void DoPublished(const char* state);
    ServiceMap CopyPublishedServices() const;
    void SendPublishMsg(const Service& service, const char* state);
    void SendSearchMsg(const std::string& serviceName);
    void ProcessMsg(const CSsdpMsg& msg, const std::string& senderIp);
    void StartAnswer(const CSsdpMsg& search, const std::string& senderIp);
    void OnSearch(const platform::Endpoint& searcher, const Service& service) const;
    void AddSearchedService(const Service& service);
    void RmvSearchedService(const Service& service);
    bool IsWanted(const Service& service) const;  ///< with m_searchedLock held

    std::atomic<bool> m_started = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_listenPort = kFirstListenPort;

    // Changed only while no thread runs.
    Mode m_mode = Mode::Server;
    std::shared_ptr<ISsdpEvent> m_eventHandler;
    std::optional<platform::Waker> m_stopWaker;

    // The multicast thread's own while it runs.
    std::thread m_mcastThread;
    platform::Socket m_recvSocket;
    std::vector<std::string> m_localAddresses;
    std::list<std::future<void>> m_answers;

    // The listen thread's own while it runs.
    std::thread m_listenThread;
    platform::Socket m_listenSocket;

    std::mutex m_sendLock;
    std::vector<SendSocket> m_sendSockets;

    mutable std::mutex m_publishedLock;
    ServiceMap m_publishedServices;

    mutable std::mutex m_searchedLock;
    std::string m_searchName;
    ServiceMap m_searchedServices;
};

}  // namespace ssdp
