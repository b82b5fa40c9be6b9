#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/dllloader/DllDynamic.h"
#include "base/http/CurlSupport.h"
#include "base/utils/LockSection.h"

namespace zantobase::XCURL {

/// The functions of libcurl that take a fixed list of arguments.
class DllLibCurlInterface {
public:
    virtual ~DllLibCurlInterface() = default;

    virtual CURLcode curl_global_init(long flags) = 0;
    virtual void curl_global_cleanup() = 0;
    virtual EasyHandle* curl_easy_init() = 0;
    virtual CURLcode curl_easy_perform(EasyHandle* easy) = 0;
    virtual void curl_easy_reset(EasyHandle* easy) = 0;
    virtual void curl_easy_cleanup(EasyHandle* easy) = 0;
    virtual EasyHandle* curl_easy_duphandle(EasyHandle* easy) = 0;
    virtual MultiHandle* curl_multi_init() = 0;
    virtual CURLMcode curl_multi_add_handle(MultiHandle* multi, EasyHandle* easy) = 0;
    virtual CURLMcode curl_multi_perform(MultiHandle* multi, int* running) = 0;
    virtual CURLMcode curl_multi_remove_handle(MultiHandle* multi, EasyHandle* easy) = 0;
    virtual CURLMcode curl_multi_fdset(MultiHandle* multi, fd_set* read, fd_set* write, fd_set* error,
                                       int* highest) = 0;
    virtual CURLMcode curl_multi_timeout(MultiHandle* multi, long* milliseconds) = 0;
    virtual CURLMsg* curl_multi_info_read(MultiHandle* multi, int* left) = 0;
    virtual CURLMcode curl_multi_cleanup(MultiHandle* multi) = 0;
    virtual curl_slist* curl_slist_append(curl_slist* list, const char* line) = 0;
    virtual void curl_slist_free_all(curl_slist* list) = 0;
};

/// libcurl is linked in, so there is nothing to bind and every operation goes straight to it.
class DllLibCurl : public DllDynamic, public DllLibCurlInterface {
public:
    using DllDynamic::DllDynamic;

    bool ResolveExports() override { return true; }

    virtual const char* curl_easy_strerror(CURLcode code) { return ::curl_easy_strerror(code); }
    virtual CURLcode curl_easy_pause(EasyHandle* easy, int mask) { return ::curl_easy_pause(easy, mask); }

    CURLcode curl_global_init(long flags) override { return ::curl_global_init(flags); }
    void curl_global_cleanup() override { ::curl_global_cleanup(); }
    EasyHandle* curl_easy_init() override { return ::curl_easy_init(); }
    CURLcode curl_easy_perform(EasyHandle* easy) override { return ::curl_easy_perform(easy); }
    void curl_easy_reset(EasyHandle* easy) override { ::curl_easy_reset(easy); }
    void curl_easy_cleanup(EasyHandle* easy) override { ::curl_easy_cleanup(easy); }
    MultiHandle* curl_multi_init() override { return ::curl_multi_init(); }
    CURLMcode curl_multi_add_handle(MultiHandle* multi, EasyHandle* easy) override {
        return ::curl_multi_add_handle(multi, easy);
    }
    CURLMcode curl_multi_perform(MultiHandle* multi, int* running) override {
        return ::curl_multi_perform(multi, running);
    }
    CURLMcode curl_multi_remove_handle(MultiHandle* multi, EasyHandle* easy) override {
        return ::curl_multi_remove_handle(multi, easy);
    }
    CURLMcode curl_multi_fdset(MultiHandle* multi, fd_set* read, fd_set* write, fd_set* error,
                               int* highest) override {
        return ::curl_multi_fdset(multi, read, write, error, highest);
    }
    CURLMcode curl_multi_timeout(MultiHandle* multi, long* milliseconds) override {
        return ::curl_multi_timeout(multi, milliseconds);
    }
    CURLMsg* curl_multi_info_read(MultiHandle* multi, int* left) override {
        return ::curl_multi_info_read(multi, left);
    }
    CURLMcode curl_multi_cleanup(MultiHandle* multi) override { return ::curl_multi_cleanup(multi); }
    curl_slist* curl_slist_append(curl_slist* list, const char* line) override {
        return ::curl_slist_append(list, line);
    }
    void curl_slist_free_all(curl_slist* list) override { ::curl_slist_free_all(list); }
};

/// The holder of libcurl and of a pool of its sessions. A session keeps its connections, so the next
/// transfer to the same host finds them open. Any thread may call.
class DllLibCurlGlobal : public DllLibCurl {
public:
    /// The holder of the process. Its file name is empty, so its Load() is false, which nothing minds.
    static DllLibCurlGlobal& Instance();

    explicit DllLibCurlGlobal(std::string fileName = {}) : DllLibCurl(std::move(fileName)) {}

    /// Takes a reference. The first one takes another, so that balanced calls never end libcurl.
    bool Load() override;
    /// Drops a reference, also one that Load() did not give.
    void Unload() override;

    /// Hands out the oldest free session for exactly this protocol and host, or a new one. The pool
    /// stays its owner. `multi` is null when no multi handle is needed.
    void AcquireSession(const std::string& protocol, const std::string& host, EasyHandle** easy,
                        MultiHandle** multi);
    /// Takes a session back, resets its options, and sets the caller's pointers to null.
    void ReleaseSession(EasyHandle** easy, MultiHandle** multi);

    /// The copy of a pooled handle joins the pool.
    EasyHandle* curl_easy_duphandle(EasyHandle* easy) override;

private:
    struct PooledSession {
        std::string protocol;
        std::string host;
        bool busy = true;
        std::shared_ptr<MultiHandle> multi = {};  ///< Shared with the copies of the easy handle.
        std::unique_ptr<EasyHandle, void (*)(EasyHandle*)> easy{nullptr, ::curl_easy_cleanup};
    };

    PooledSession& AddSession(PooledSession session);
    PooledSession* FindSession(const EasyHandle* easy);

    CCurlRuntime m_runtime;
    CLockSection m_lock;
    std::vector<PooledSession> m_sessions;
    int64_t m_references = 0;
};

}  // namespace zantobase::XCURL
