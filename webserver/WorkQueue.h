#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "webserver/TcpWorkItem.h"

/// The messages that wait for a worker, oldest first. Any thread.
///
/// Waking a thread costs more than answering a request, so the receiver wakes just one worker for all it has
/// pushed. Each worker that leaves items behind wakes the next, because it may be stuck in the host for long.
class CWorkQueue {
public:
    /// Wakes nobody: follow the last push with `WakeWorker`.
    void PushWorkItem(CTcpWorkItem item);
    void WakeWorker() { m_changed.notify_one(); }

    /// Waits for the oldest item. Nothing while the queue is suspended.
    std::optional<CTcpWorkItem> PopWorkItem();

    /// A suspended queue sends its workers away and keeps its items.
    void SetSuspended(bool suspended);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<CTcpWorkItem> m_items;
    bool m_suspended = false;
};
