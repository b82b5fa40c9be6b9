#include "webserver/WorkQueue.h"

#include <utility>

void CWorkQueue::PushWorkItem(CTcpWorkItem item) {
    const std::lock_guard lock(m_lock);
    m_items.push_back(std::move(item));
    m_items.back().m_connection->AddWaitingItem();
}

std::optional<CTcpWorkItem> CWorkQueue::PopWorkItem() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_suspended || !m_items.empty(); });
    if (m_suspended) {
        return std::nullopt;
    }
    std::optional<CTcpWorkItem> item = std::move(m_items.front());
    m_items.pop_front();
    const bool itemsLeft = !m_items.empty();
    lock.unlock();
    if (itemsLeft) {
        WakeWorker();
    }
    return item;
}

void CWorkQueue::SetSuspended(bool suspended) {
    const std::lock_guard lock(m_lock);
    m_suspended = suspended;
    m_changed.notify_all();
}
