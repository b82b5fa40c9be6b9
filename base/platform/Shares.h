#pragma once

#include <chrono>
#include <string>
#include <vector>

/// Logging in to SMB shares and browsing the network. The files of a share are reached through Files.h, under
/// the login of that share's connection. Without one, they are tried under the login of another connection to
/// the same machine, or else under none; a refusal then is "access denied".
namespace platform {

enum class ResourceKind { Workgroup, Server, Share, Printer };

struct NetworkResource {
    std::string remoteName;  ///< `WORKGROUP`, `\\host` or `\\host\share`
    ResourceKind kind = ResourceKind::Share;

    /// Whether a walk of the network goes on inside it.
    bool IsContainer() const { return kind == ResourceKind::Workgroup; }
};

/// The error of a listing whose cause only the network provider can name.
constexpr int kErrorExtended = 1208;

struct ProviderError {
    std::string provider;
    long code = 0;
    std::string text;
};

/// What a listing found, and the error code (LastError.h) of each of its steps.
struct ResourceListing {
    std::vector<NetworkResource> resources;
    int openError = 0;
    int readError = 0;
    int closeError = 0;
    ProviderError providerError;  ///< set when `openError` is `kErrorExtended`
};

/// The process's table of connections, and the network they lead to. Any thread may call.
class ShareNetwork {
public:
    /// Logs in to `\\host` or `\\host\share` as `domain\user`; the domain may be empty. Gives 0, or an error
    /// code, and then an earlier connection stays. A connection that breaks is made again when it is next
    /// needed.
    virtual int Connect(const std::string& remoteName, const std::string& user,
                        const std::string& password) = 0;

    /// Forgets a connection and its login; files that are open stay so. Gives 0, or an error code.
    virtual int Disconnect(const std::string& remoteName) = 0;

    /// What Connect() has connected.
    virtual ResourceListing ListConnections() = 0;

    /// The advertised shares of a server, the servers of a workgroup, or, for an empty name, the workgroups.
    virtual ResourceListing Enumerate(const std::string& container) = 0;

protected:
    ~ShareNetwork() = default;
};

ShareNetwork& SystemShareNetwork();

/// How long an SMB or NFS server may take over one request: 20 seconds, which lets a sleeping disk spin up.
std::chrono::milliseconds GetShareTimeout();

/// For tests. Connections that exist keep their time-out.
void SetShareTimeout(std::chrono::milliseconds timeout);

}  // namespace platform
