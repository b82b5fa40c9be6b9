#pragma once

#include <libsmbclient.h>

#include <memory>
#include <mutex>

#include "base/platform/linux/BrokenPipeGuard.h"

namespace platform {

/// Held around every use of libsmbclient, whose state is shared by all its contexts and guarded by nothing.
/// It also keeps SIGPIPE from the host, and undoes what libsmbclient does to the thread's signal mask. Guards
/// nest.
///
/// The log takes this lock when its file is on a share, so nothing may be logged while it is held.
class SmbGuard {
public:
    SmbGuard();
    SmbGuard(const SmbGuard&) = delete;
    SmbGuard& operator=(const SmbGuard&) = delete;

private:
    const std::lock_guard<std::recursive_mutex> m_lock;
    const BrokenPipeGuard m_brokenPipe;  // after the lock, so that it ends before the lock is given up
};

// The exports that are called by name, and the operations that a context hands out.
// clang-format off
#define CINEDEX_SMB_EXPORTS(X)                                                                             \
    X(new_context) X(init_context) X(free_context) X(setLogCallback) X(setTimeout) X(setOptionUserData)    \
    X(getOptionUserData) X(setOptionNoAutoAnonymousLogin) X(setOptionUseNTHash)                            \
    X(setFunctionAuthDataWithContext) X(setFunctionAddCachedServer)
#define CINEDEX_SMB_OPERATIONS(X)                                                                          \
    X(Open) X(Close) X(Read) X(Write) X(Lseek) X(Ftruncate) X(Fstat) X(Stat) X(Setxattr) X(Unlink)         \
    X(Rename) X(Mkdir) X(Rmdir) X(Opendir) X(Closedir) X(Readdir) X(ReaddirPlus) X(AddCachedServer)
// clang-format on

/// libsmbclient, loaded at run time.
class SmbLibrary {
public:
    /// The one instance, which lasts as long as someone holds it. Null, with the last error set, when the
    /// library is not installed. Needs an SmbGuard.
    static std::shared_ptr<const SmbLibrary> Get();

    SmbLibrary() = default;
    SmbLibrary(const SmbLibrary&) = delete;
    SmbLibrary& operator=(const SmbLibrary&) = delete;
    ~SmbLibrary();

#define X(name) decltype(&smbc_##name) name = nullptr;
    CINEDEX_SMB_EXPORTS(X)
#undef X
#define X(name) decltype(smbc_getFunction##name(nullptr)) name = nullptr;
    CINEDEX_SMB_OPERATIONS(X)
#undef X

private:
    bool Load();

    SMBCCTX* m_firstContext = nullptr;
};

}  // namespace platform
