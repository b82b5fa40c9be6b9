#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <type_traits>

#include "base/platform/LastError.h"
#include "base/platform/linux/SmbLibrary.h"

namespace platform {

struct SmbLogin {
    std::string domain;
    std::string user;  ///< empty for no login at all
    std::string password;

    bool operator==(const SmbLogin&) const = default;
};

/// The URL under which libsmbclient knows "host/share/folder/name".
std::string ToSmbUrl(const std::string& path);

/// A libsmbclient context with one login. Each connection has its own, since a context reuses a connection of
/// the same user whatever the password. Everything but Call() and the destructor needs an SmbGuard.
class SmbSession : public std::enable_shared_from_this<SmbSession> {
public:
    /// Not yet connected. Null, with the last error set, on failure.
    static std::shared_ptr<SmbSession> Create(const SmbLogin& login);

    SmbSession(std::shared_ptr<const SmbLibrary> library, SmbLogin login);
    SmbSession(const SmbSession&) = delete;
    SmbSession& operator=(const SmbSession&) = delete;
    ~SmbSession();

    /// Connects to "host/share", or logs in to "host". Gives 0, or an error code, which is "access denied"
    /// whether the login or the share was refused.
    int Reach(const std::string& resource);

    /// Runs an operation on this context. A null or negative result sets the last error.
    template <typename Operation, typename... Arguments>
    auto Call(Operation SmbLibrary::*operation, Arguments... arguments) {
        const SmbGuard guard;
        errno = 0;
        const auto result = ((*m_library).*operation)(m_context, arguments...);
        if constexpr (std::is_pointer_v<decltype(result)>) {
            // The end of a listing is null too, but leaves `errno` alone.
            if (result == nullptr && errno != 0) {
                NoteFailure(errno);
            }
        } else if (result < 0) {
            NoteFailure(errno);
        }
        return result;
    }

    /// Whether a call has found the connection broken or the server silent.
    bool IsLost() const { return m_lost; }

    /// For the one operation that takes a second context.
    SMBCCTX* Context() const { return m_context; }

private:
    static SmbSession& Of(SMBCCTX* context);
    static void OnLoginNeeded(SMBCCTX* context, const char* server, const char* share, char* domain,
                              int domainSize, char* user, int userSize, char* password, int passwordSize);
    static int OnConnected(SMBCCTX* context, SMBCSRV* connection, const char* server, const char* share,
                           const char* domain, const char* user);

    bool Init();
    void NoteFailure(int errnoValue);

    const std::shared_ptr<const SmbLibrary> m_library;
    SmbLogin m_login;
    SMBCCTX* m_context = nullptr;
    bool m_connected = false;
    bool m_lost = false;
};

/// Whether an error code says that the connection is of no further use.
bool IsConnectionError(int code);

}  // namespace platform
