#include "base/platform/linux/SmbSession.h"

#include <cstdio>

#include "base/platform/Descriptors.h"
#include "base/platform/Shares.h"

namespace platform {
namespace {

constexpr int kSmbPorts[] = {445, 139};

constexpr const char* kHashOfEmptyPassword = "31d6cfe0d16ae931b73c59d7e0c089c0";

}  // namespace

std::string ToSmbUrl(const std::string& path) {
    // The host stays as it is: that of a log folder may carry a port and an encoded login.
    const size_t hostEnd = path.find('/');
    std::string url = "smb://";
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '?') {
            url += "%3F";
        } else if (path[i] == '%' && i > hostEnd) {
            url += "%25";
        } else {
            url += path[i];
        }
    }
    return url;
}

bool IsConnectionError(int code) {
    return code == kErrorNetNameDeleted || code == kErrorBadNetPath || code == kErrorTimeout;
}

std::shared_ptr<SmbSession> SmbSession::Create(const SmbLogin& login) {
    auto library = SmbLibrary::Get();
    if (!library) {
        return nullptr;
    }
    auto session = std::make_shared<SmbSession>(std::move(library), login);
    if (!session->Init()) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    return session;
}

SmbSession::SmbSession(std::shared_ptr<const SmbLibrary> library, SmbLogin login)
    : m_library(std::move(library)), m_login(std::move(login)), m_context(m_library->new_context()) {}

SmbSession::~SmbSession() {
    const SmbGuard guard;
    if (m_context != nullptr) {
        m_library->free_context(m_context, 1);
    }
}

bool SmbSession::Init() {
    if (m_context == nullptr) {
        return false;
    }
    m_library->setOptionUserData(m_context, this);
    m_library->setFunctionAuthDataWithContext(m_context, OnLoginNeeded);
    m_library->setFunctionAddCachedServer(m_context, OnConnected);
    m_library->setTimeout(m_context, static_cast<int>(GetShareTimeout().count()));
    // A wrong password must fail, not turn into a guest's access.
    m_library->setOptionNoAutoAnonymousLogin(m_context, 1);
    // libsmbclient takes an empty password for a missing one and gives up; its hash gets through.
    if (!m_login.user.empty() && m_login.password.empty()) {
        m_library->setOptionUseNTHash(m_context, 1);
        m_login.password = kHashOfEmptyPassword;
    }
    return m_library->init_context(m_context) != nullptr;
}

int SmbSession::Reach(const std::string& resource) {
    const bool isShare = resource.find('/') != std::string::npos;
    // There is no call that only connects. This one may fail afterwards, as it always does on "IPC$".
    struct stat status {};
    m_connected = false;
    m_library->Stat(m_context, ToSmbUrl(isShare ? resource : resource + "/IPC$").c_str(), &status);
    if (m_connected) {
        return kErrorSuccess;
    }
    switch (ErrorFromErrno(errno)) {
        case kErrorAccessDenied:
            return kErrorAccessDenied;
        case kErrorFileNotFound:
            return kErrorBadNetName;
        default:
            return kErrorBadNetPath;
    }
}

void SmbSession::NoteFailure(int errnoValue) {
    SetLastError(errnoValue != 0 ? ErrorFromErrno(errnoValue) : kErrorGeneralFailure);
    m_lost = m_lost || IsConnectionError(GetLastError());
}

SmbSession& SmbSession::Of(SMBCCTX* context) {
    return *static_cast<SmbSession*>(SmbLibrary::Get()->getOptionUserData(context));
}

void SmbSession::OnLoginNeeded(SMBCCTX* context, const char*, const char*, char* domain, int domainSize,
                               char* user, int userSize, char* password, int passwordSize) {
    const SmbLogin& login = Of(context).m_login;
    if (!login.domain.empty()) {
        std::snprintf(domain, domainSize, "%s", login.domain.c_str());
    }
    std::snprintf(user, userSize, "%s", login.user.c_str());
    std::snprintf(password, passwordSize, "%s", login.password.c_str());
}

int SmbSession::OnConnected(SMBCCTX* context, SMBCSRV* connection, const char* server, const char* share,
                            const char* domain, const char* user) {
    // libsmbclient makes its sockets inheritable, and does not tell which they are.
    for (const int port : kSmbPorts) {
        SetCloseOnExecByPeerPort(port);
    }
    SmbSession& session = Of(context);
    session.m_connected = true;
    return session.m_library->AddCachedServer(context, connection, server, share, domain, user);
}

}  // namespace platform
