#include "base/shares/WINSMBDirectory.h"

#include <algorithm>
#include <cstdio>

#include "base/filesystem/HDDirectory.h"
#include "base/platform/LastError.h"
#include "base/shares/WINFileSMB.h"
#include "base/utils/Log.h"
#include "base/utils/Settings.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

namespace zantofs {

using namespace platform;
using namespace zantobase;

namespace {

constexpr int kConnectAttempts = 3;
constexpr int kErrorNoNetOrBadPath = 1203;
constexpr int kErrorNoNetwork = 1222;

struct Refusal {
    int error;
    const char* reason;
    SmbResult result;
};

constexpr Refusal kRefusals[] = {
    {kErrorAccessDenied, "access denied", kSmbAccessDenied},
    {kErrorInvalidPassword, "error password", kSmbWrongPassword},
    {kErrorLogonFailure, "login fail", kSmbLogonFailed},
    {kErrorCredentialConflict, "Multi connect by different user name", kSmbCredentialConflict},
};

/// The result of one attempt to connect; a refusal is logged.
int JudgeAttempt(const std::string& remoteName, int error) {
    for (const Refusal& refusal : kRefusals) {
        if (refusal.error == error) {
            QMSLog::Log(kLogWarning, "Couldn't connect to %s, %s", remoteName.c_str(), refusal.reason);
            return refusal.result;
        }
    }
    return error;
}

bool IsOneOf(int code, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool IsFolder(uint32_t attributes) {
    return attributes != kInvalidAttributes && (attributes & kAttributeDirectory) != 0;
}

std::string RemoteNameOf(const CURL& url) {
    return R"(\\)" + url.GetHostName() + (url.GetShareName().empty() ? "" : '\\' + url.GetShareName());
}

CFileItemPtr MakeResourceItem(std::string remoteName, const CURL& listed) {
    std::replace(remoteName.begin(), remoteName.end(), '\\', '/');
    CURL url("smb:" + remoteName);
    url.SetDomain(listed.GetDomain());
    url.SetUserName(listed.GetUserName());
    url.SetPassword(listed.GetPassword());

    auto item =
        std::make_shared<CFileItem>(url.GetShareName().empty() ? url.GetHostName() : url.GetShareName());
    item->m_path = url.Get();
    item->m_kind = ItemKind::Folder;
    item->m_sourceType = SourceType::Network;
    return item;
}

void LogOpenFailure(const ResourceListing& listing) {
    QMSLog::Log(kLogWarning, "WnetOpenEnum failed with error %d", listing.openError);
    if (listing.openError == kErrorExtended) {
        const ProviderError& error = listing.providerError;
        QMSLog::Log(kLogWarning, "%s failed with code %ld; %s", error.provider.c_str(), error.code,
                    error.text.c_str());
    }
}

bool WasClosed(const ResourceListing& listing) {
    if (listing.closeError != 0) {
        QMSLog::Log(kLogWarning, "WNetCloseEnum failed with error %d", listing.closeError);
        SetLastError(listing.closeError);
    }
    return listing.closeError == 0;
}

}  // namespace

int CWINSMBDirectory::GetDirectory(const std::string& path, CFileItemArray& items) {
    return GetDirectory(CURL(path), items);
}

bool CWINSMBDirectory::Create(const std::string& path) {
    return Create(CURL(path));
}

bool CWINSMBDirectory::Exists(const std::string& path) {
    const uint32_t attributes = AttributesOf(CURL(path));
    if (!IsFolder(attributes)) {
        QMSLog::Log(kLogWarning, "GetFileAttributesW failed with attributes %d",
                    static_cast<int>(attributes));
    }
    return IsFolder(attributes);
}

bool CWINSMBDirectory::Remove(const std::string& path) {
    return Remove(CURL(path));
}

int CWINSMBDirectory::GetDirectory(const CURL& url, CFileItemArray& items) {
    if (!url.GetShareName().empty()) {
        return ListFolder(url, items);
    }
    if (!url.GetHostName().empty()) {
        return ListShares(url, items);
    }
    return EnumerateNetwork(url, {}, items) ? 0 : GetLastError();
}

bool CWINSMBDirectory::Create(const CURL& url) {
    return CreateFolder(CWINFileSMB::GetLongPath(url)) || GetLastError() == kErrorAlreadyExists;
}

bool CWINSMBDirectory::Exists(const CURL& url) {
    return IsFolder(AttributesOf(url));
}

bool CWINSMBDirectory::Remove(const CURL& url) {
    return RemoveFolder(CWINFileSMB::GetLongPath(url));
}

uint32_t CWINSMBDirectory::AttributesOf(const CURL& url) {
    const std::string path = CWINFileSMB::GetLongPath(url);
    auto attributes = GetAttributes(path);
    if (!attributes && !IsOneOf(GetLastError(), {kErrorNoNetOrBadPath, kErrorBadNetName, kErrorBadNetPath,
                                                 kErrorFileNotFound, kErrorNoNetwork})) {
        ConnectToShare(url);
        attributes = GetAttributes(path);
    }
    return attributes.value_or(kInvalidAttributes);
}

int CWINSMBDirectory::ListShares(const CURL& url, CFileItemArray& items) {
    if (const int result = ConnectToShare(url); result != 0) {
        return result;
    }
    m_listingShares = true;
    const bool listed = EnumerateNetwork(url, RemoteNameOf(url), items);
    m_listingShares = false;
    return listed ? 0 : GetLastError();
}

int CWINSMBDirectory::ListFolder(const CURL& url, CFileItemArray& items) {
    const std::string base = url.Get();
    const std::string path = CWINFileSMB::GetLongPath(url);
    auto entries = platform::ListFolder(path);
    if (!entries) {
        if (IsOneOf(GetLastError(),
                    {kErrorInvalidPassword, kErrorLogonFailure, kErrorAccessDenied, kErrorInvalidHandle})) {
            const int result = ConnectToShare(url);
            if (result != 0) {
                return result == kSmbWrongPassword  ? kSmbAccessDenied
                       : result == kErrorBadNetPath ? kSmbServerNotFound
                                                    : result;
            }
        } else if (!Exists(base)) {
            return GetLastError();
        }
        entries = platform::ListFolder(path);
    }
    if (!entries) {
        return GetLastError();
    }
    for (const FolderEntry& entry : *entries) {
        items.Add(MakeFileItem(entry, UrlUtils::AddFileToFolder(base, entry.name), SourceType::Network));
    }
    return 0;
}

int CWINSMBDirectory::ConnectToShare(const CURL& url) {
    const std::string remoteName = RemoteNameOf(url);
    const bool asGuest = url.GetUserName().empty() && url.GetPassword().empty() && !url.GetHostName().empty();
    const std::string user = url.GetDomain() + '\\' + (asGuest ? "anonymous" : url.GetUserName());
    const std::string& password = asGuest ? Settings::Get().smbGuestPassword : url.GetPassword();

    int error = 0;
    int result = 0;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        error = m_network.Connect(remoteName, user, password);
        QMSLog::Log(kLogDebug, "Trying to connect to %s with username(%s) and password(%s)",
                    remoteName.c_str(), user.c_str(), "XXXX");
        result = JudgeAttempt(remoteName, error);
        if (error != kErrorCredentialConflict) {
            break;
        }
        CancelConnections(remoteName);
    }
    if (result == 0) {
        return 0;
    }
    if ((GetFlags() & kListAllowPrompt) != 0 &&
        IsOneOf(error, {kErrorAccessDenied, kErrorInvalidPassword, kErrorLogonFailure})) {
        RequireAuthentication(url.GetWithoutUserDetails());
    }
    QMSLog::Log(kLogWarning, "Couldn't connect to %s, error code %d", remoteName.c_str(), error);
    SetLastError(error);
    return result;
}

bool CWINSMBDirectory::CancelConnections(const std::string& remoteName) {
    if (remoteName.empty()) {
        return false;
    }
    const ResourceListing connections = m_network.ListConnections();
    if (connections.openError != 0) {
        std::printf("WnetOpenEnum failed with error %d\n", connections.openError);
        return false;
    }
    for (const NetworkResource& connection : connections.resources) {
        if (!StringUtils::StartsWithNoCase(connection.remoteName, remoteName)) {
            continue;
        }
        if (const int error = m_network.Disconnect(connection.remoteName); error != 0) {
            QMSLog::Log(kLogWarning, "WNetCancelConnection2 failed with error %d\n", error);
        }
    }
    return WasClosed(connections);
}

bool CWINSMBDirectory::EnumerateNetwork(const CURL& url, const std::string& container,
                                        CFileItemArray& items) {
    const ResourceListing listing = m_network.Enumerate(container);
    if (listing.openError != 0) {
        LogOpenFailure(listing);
        SetLastError(listing.openError);
        return false;
    }
    const ResourceKind wanted = m_listingShares ? ResourceKind::Share : ResourceKind::Server;
    for (const NetworkResource& resource : listing.resources) {
        if (resource.kind == wanted) {
            QMSLog::Log(kLogDebug, "Found Server/Share: %s", resource.remoteName.c_str());
            items.Add(MakeResourceItem(resource.remoteName, url));
        }
        if (resource.IsContainer() && !resource.remoteName.empty()) {
            EnumerateNetwork(url, resource.remoteName, items);
        }
    }
    if (listing.readError != 0) {
        QMSLog::Log(kLogWarning, "WNetEnumResource failed with error %d", listing.readError);
    }
    return WasClosed(listing);
}

}  // namespace zantofs
