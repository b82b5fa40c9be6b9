#pragma once

#include <string>

#include "base/filesystem/IDirectory.h"
#include "base/platform/Shares.h"
#include "base/utils/Url.h"

namespace zantofs {

/// What connecting and listing give besides 0 and the error codes of the platform layer.
enum SmbResult : int {
    kSmbAccessDenied = 2,
    kSmbLogonFailed = 3,
    kSmbServerNotFound = 4,  ///< only from the listing of a share; otherwise `platform::kErrorBadNetPath`
    kSmbWrongPassword = 5,   ///< the listing of a share gives `kSmbAccessDenied` instead
    kSmbCredentialConflict = 6,
};

/// The machines of the network ("smb://"), the shares of one ("smb://host") and the folders of a share.
/// Listings and Exists() connect when they are refused; Create() and Remove() use the connection that there
/// is.
class CWINSMBDirectory : public IDirectory {
public:
    explicit CWINSMBDirectory(platform::ShareNetwork& network = platform::SystemShareNetwork())
        : m_network(network) {}

    /// The paths of the items hold the login of `url`.
    int GetDirectory(const zantobase::CURL& url, zantobase::CFileItemArray& items);
    /// Creates one level. True as well when the name is taken.
    bool Create(const zantobase::CURL& url);
    bool Exists(const zantobase::CURL& url);
    bool Remove(const zantobase::CURL& url);

    int GetDirectory(const std::string& path, zantobase::CFileItemArray& items) override;
    bool Create(const std::string& path) override;
    /// Unlike the other form, logs a false result.
    bool Exists(const std::string& path) override;
    bool Remove(const std::string& path) override;

    /// Connects to the share of `url`, or to its machine, with its login or else as the guest. Gives 0, an
    /// SmbResult or an error code. With `kListAllowPrompt`, a refusal sets the requirement.
    int ConnectToShare(const zantobase::CURL& url);

    /// Appends the shares of the server `container`, or else the machines of a workgroup or, for an empty
    /// name, of the network. False, with the last error set, when they cannot be listed.
    bool EnumerateNetwork(const zantobase::CURL& url, const std::string& container,
                          zantobase::CFileItemArray& items);

    /// Ends the connections whose names begin with `remoteName`.
    bool CancelConnections(const std::string& remoteName);

private:
    int ListShares(const zantobase::CURL& url, zantobase::CFileItemArray& items);
    int ListFolder(const zantobase::CURL& url, zantobase::CFileItemArray& items);
    uint32_t AttributesOf(const zantobase::CURL& url);

    platform::ShareNetwork& m_network;
    bool m_listingShares = false;
};

}  // namespace zantofs
