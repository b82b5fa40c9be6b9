#include "webserver/MessageManager.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "base/utils/Log.h"
#include "webserver/PushClient.h"

using namespace zantobase;

namespace {

constexpr uint32_t kPushCyclePauseMs = 500;

// Built at load, so that it outlives the facade, whose destructor stops the threads that use it.
MessageManager g_messageManager;

}  // namespace

MessageManager& MessageManager::GetInstance() {
    return g_messageManager;
}

void MessageManager::AddMessage(const std::string& text) {
    const std::lock_guard lock(m_messageLock);
    m_messages[text].clear();
}

std::vector<std::string> MessageManager::GetMessages(const std::string& clientId) {
    const std::lock_guard lock(m_messageLock);
    std::vector<std::string> unfetched;
    for (auto& [text, fetchedBy] : m_messages) {
        if (fetchedBy.insert(clientId).second) {
            unfetched.push_back(text);
        }
    }
    return unfetched;
}

void MessageManager::ClearMessages() {
    const std::lock_guard lock(m_messageLock);
    m_messages.clear();
}

int MessageManager::AddWorkItem(const char* data, uint32_t length) {
    if (data == nullptr || length == 0) {
        return -1;
    }
    std::string bytes(data, length);
    const std::lock_guard lock(m_workItemLock);
    m_lastWorkItemId = m_lastWorkItemId < INT_MAX ? m_lastWorkItemId + 1 : 0;
    m_workItems[m_lastWorkItemId] = std::move(bytes);
    return m_lastWorkItemId;
}

void MessageManager::TakeWorkItem(int id, std::string& out) {
    const std::lock_guard lock(m_workItemLock);
    if (auto item = m_workItems.extract(id)) {
        out = std::move(item.mapped());
    }
}

bool MessageManager::AddDeviceToken(const std::string& token) {
    const std::lock_guard lock(m_messageLock);
    bool registered = std::find(m_deviceTokens.begin(), m_deviceTokens.end(), token) != m_deviceTokens.end();
    if (!registered && m_deviceTokens.size() < kMaxDeviceTokens) {
        m_deviceTokens.push_back(token);
        registered = true;
    }
    if (!IsRunning()) {
        Create();
    }
    return registered;
}

void MessageManager::RemoveDeviceToken(const std::string& token) {
    const std::lock_guard lock(m_messageLock);
    std::erase(m_deviceTokens, token);
}

void MessageManager::QueuePush(const std::string& payload) {
    const std::lock_guard lock(m_messageLock);
    if (!m_deviceTokens.empty()) {
        m_pendingPushes.push_back(payload);
    }
}

void MessageManager::RemovePendingPush(const std::string& payload) {
    const std::lock_guard lock(m_messageLock);
    const auto pending = std::find(m_pendingPushes.begin(), m_pendingPushes.end(), payload);
    if (pending != m_pendingPushes.end()) {
        m_pendingPushes.erase(pending);
    }
}

void MessageManager::Process() {
    while (!IsStopRequested()) {
        SendPendingPushes();
        Sleep(kPushCyclePauseMs);
    }
}

void MessageManager::SendPendingPushes() {
    std::unique_lock lock(m_messageLock);
    if (m_deviceTokens.empty() || m_pendingPushes.empty()) {
        return;
    }
    const std::vector<std::string> tokens = m_deviceTokens;
    const std::deque<std::string> payloads = m_pendingPushes;
    lock.unlock();

    for (const std::string& payload : payloads) {
        if (IsStopRequested()) {
            return;
        }
        for (const std::string& token : tokens) {
            if (CPushClient().SendNotification(token, payload) != PushResult::Sent) {
                QMSLog::Log(kLogWarning, "Send ios msg %s failed.", payload.c_str());
            }
            if (IsStopRequested()) {
                break;
            }
        }
        RemovePendingPush(payload);
    }
}
