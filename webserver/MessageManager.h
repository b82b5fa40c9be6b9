#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/utils/Thread.h"

/// What the web server keeps between requests: messages for clients that poll, the host's answers to
/// forwarded requests, and iOS device tokens with the pushes that wait for them. Its thread sends those
/// pushes. Any thread may call any operation, and none waits for a push.
class MessageManager final : public zantobase::CThread {
public:
    static constexpr size_t kMaxDeviceTokens = 1024;

    /// The one that the web server uses. Its content lasts until the library is unloaded.
    static MessageManager& GetInstance();

    MessageManager() : CThread("MessageWorkThread") {}
    ~MessageManager() override { StopThread(true); }

    /// Stores a message. One that is stored already counts as new again for every client.
    void AddMessage(const std::string& text);
    /// The messages that this client has not fetched yet, in the order of their texts.
    std::vector<std::string> GetMessages(const std::string& clientId);
    void ClearMessages();

    /// Stores a copy of the bytes and gives their id, which is never negative; -1 when there are none.
    int AddWorkItem(const char* data, uint32_t length);
    /// Moves an item out of the store. Without one of that id, `out` stays as it is.
    void TakeWorkItem(int id, std::string& out);

    /// Registers a device, and starts the thread unless it runs. False when there is no room for a new token.
    bool AddDeviceToken(const std::string& token);
    void RemoveDeviceToken(const std::string& token);
    /// Queues a payload for all devices; drops it when none is registered. Each send is tried once.
    /// Payloads that the thread has not begun with when it is stopped stay queued.
    void QueuePush(const std::string& payload);

private:
    void Process() override;
    void SendPendingPushes();
    void RemovePendingPush(const std::string& payload);

    std::mutex m_messageLock;                                 ///< guards the next three
    std::map<std::string, std::set<std::string>> m_messages;  ///< each with the clients that have fetched it
    std::deque<std::string> m_pendingPushes;
    std::vector<std::string> m_deviceTokens;  ///< in the order of registration

    std::mutex m_workItemLock;  ///< guards the next two
    int m_lastWorkItemId = 0;
    std::map<int, std::string> m_workItems;
};
