#include "base/http/DllLibCurl.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "base/platform/Descriptors.h"
#include "base/utils/Log.h"

namespace zantobase::XCURL {
namespace {

DllLibCurlGlobal g_holder;

}  // namespace

DllLibCurlGlobal& DllLibCurlGlobal::Instance() {
    return g_holder;
}

bool DllLibCurlGlobal::Load() {
    CScopedLock lock(m_lock);
    if (m_references > 0) {
        ++m_references;
        return true;
    }
    if (!IsLoaded()) {
        m_delayUnload = false;
    }
    if (!DllDynamic::Load()) {
        return false;
    }
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        DllDynamic::Unload();
        QMSLog::Log(kLogWarning, "Error initializing libcurl");
        return false;
    }
    m_references = 2;
    return true;
}

void DllLibCurlGlobal::Unload() {
    CScopedLock lock(m_lock);
    if (--m_references == 0 && IsLoaded()) {
        curl_global_cleanup();
        DllDynamic::Unload();
    }
}

void DllLibCurlGlobal::AcquireSession(const std::string& protocol, const std::string& host, EasyHandle** easy,
                                      MultiHandle** multi) {
    assert(easy != nullptr);
    CScopedLock lock(m_lock);
    const auto found = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const PooledSession& session) {
        return !session.busy && session.protocol == protocol && session.host == host;
    });
    PooledSession& session = found != m_sessions.end() ? *found : AddSession({protocol, host});
    session.busy = true;
    if (!session.easy) {
        session.easy.reset(curl_easy_init());
    }
    *easy = session.easy.get();
    if (multi != nullptr) {
        if (!session.multi) {
            // A multi handle comes with two inheritable sockets by which it can be woken.
            platform::SetCloseOnExecOfNewSocketPair(
                [&] { session.multi.reset(curl_multi_init(), ::curl_multi_cleanup); });
        }
        *multi = session.multi.get();
    }
}

void DllLibCurlGlobal::ReleaseSession(EasyHandle** easy, MultiHandle** multi) {
    CScopedLock lock(m_lock);
    PooledSession* session = FindSession(std::exchange(*easy, nullptr));
    const MultiHandle* givenMulti = multi != nullptr ? std::exchange(*multi, nullptr) : nullptr;
    if (session != nullptr && (givenMulti == nullptr || givenMulti == session->multi.get())) {
        ResetToDefaults(session->easy.get());
        session->busy = false;
    }
}

EasyHandle* DllLibCurlGlobal::curl_easy_duphandle(EasyHandle* easy) {
    CScopedLock lock(m_lock);
    EasyHandle* copy = ::curl_easy_duphandle(easy);
    if (const PooledSession* source = FindSession(easy)) {
        AddSession({source->protocol, source->host, source->busy, source->multi}).easy.reset(copy);
    }
    return copy;
}

DllLibCurlGlobal::PooledSession& DllLibCurlGlobal::AddSession(PooledSession session) {
    Load();  // A session holds its reference for good.
    return m_sessions.emplace_back(std::move(session));
}

DllLibCurlGlobal::PooledSession* DllLibCurlGlobal::FindSession(const EasyHandle* easy) {
    const auto found = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const PooledSession& session) {
        return session.easy && session.easy.get() == easy;
    });
    return found != m_sessions.end() ? &*found : nullptr;
}

}  // namespace zantobase::XCURL
