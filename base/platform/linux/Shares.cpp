/*
 * Connects, disconnects, lists and browses network resources, translating between names like
 * `\\host\share` and the "host/share" form that SmbConnections uses. The SmbNetwork methods hold
 * an SmbGuard while they use the connection table or a session. Connections live in that table,
 * not in the network object. The share time-out is kept here too, and SmbSession::Init reads it
 * when it sets up a session, so a change reaches only sessions created afterwards.
 */
#include "base/platform/Shares.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>

#include "base/platform/linux/SmbConnections.h"

namespace platform {
namespace {

constexpr std::string_view kUncPrefix = R"(\\)";

// Atomic because the two accessors at the end touch it without taking an SmbGuard.
std::atomic<std::chrono::milliseconds> g_timeout{std::chrono::seconds(20)};

/// `\\host\share` as "host/share".
std::string ToResource(std::string remoteName) {
    // `\\nas\media` becomes "nas/media". A name without leading backslashes loses nothing here,
    // and one made of backslashes alone becomes empty, since npos erases everything.
    remoteName.erase(0, remoteName.find_first_not_of('\\'));
    std::replace(remoteName.begin(), remoteName.end(), '\\', '/');
    return remoteName;
}

std::string ToRemoteName(std::string resource) {
    std::replace(resource.begin(), resource.end(), '/', '\\');
    return resource.insert(0, kUncPrefix);
}

// Gives nullopt for entries that should not be listed. Workgroups keep their bare name, so that
// Enumerate, given one back, sees no UNC prefix and browses it as a network container.
std::optional<NetworkResource> Describe(const std::string& container, const smbc_dirent& entry) {
    // The library declares the array with a single element, but the null-terminated name runs on
    // past it.
    const std::string name = &entry.name[0];
    switch (entry.smbc_type) {
        case SMBC_WORKGROUP:
            return NetworkResource{name, ResourceKind::Workgroup};
        case SMBC_SERVER:
            return NetworkResource{ToRemoteName(name), ResourceKind::Server};
        case SMBC_PRINTER_SHARE:
            return NetworkResource{ToRemoteName(container + "/" + name), ResourceKind::Printer};
        case SMBC_FILE_SHARE:
            // Servers send their hidden shares too and leave it to the client to keep quiet about them.
            if (!name.ends_with('$')) {
                return NetworkResource{ToRemoteName(container + "/" + name), ResourceKind::Share};
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Gives nullopt only when the container cannot be opened. Later errors are recorded in the
// listing, beside the entries already read.
std::optional<ResourceListing> Browse(SmbSession& session, const std::string& container) {
    SMBCFILE* folder = session.Call(&SmbLibrary::Opendir, ToSmbUrl(container).c_str());
    if (folder == nullptr) {
        return std::nullopt;
    }
    ResourceListing listing;
    while (const smbc_dirent* entry = session.Call(&SmbLibrary::Readdir, folder)) {
        if (auto resource = Describe(container, *entry)) {
            listing.resources.push_back(std::move(*resource));
        }
    }
    // Readdir returns null at the end as well as on failure, so errno has to tell. It is read
    // before Closedir can change it.
    listing.readError = ErrorFromErrno(errno);
    if (session.Call(&SmbLibrary::Closedir, folder) < 0) {
        listing.closeError = GetLastError();
    }
    return listing;
}

class SmbNetwork final : public ShareNetwork {
public:
    int Connect(const std::string& remoteName, const std::string& user,
                const std::string& password) override {
        // `HOME\guest` splits into domain "HOME" and user "guest". Without a backslash the domain
        // is empty, and npos + 1 wraps to 0, so the whole string is the user.
        const size_t backslash = user.find('\\');
        const std::string domain = backslash == std::string::npos ? "" : user.substr(0, backslash);
        const SmbGuard guard;
        return SmbConnections::Connect(ToResource(remoteName),
                                       {domain, user.substr(backslash + 1), password});
    }

    // Only takes the connection out of the table; files still open on it hold the session
    // themselves.
    int Disconnect(const std::string& remoteName) override {
        const SmbGuard guard;
        return SmbConnections::Disconnect(ToResource(remoteName)) ? kErrorSuccess : kErrorBadNetName;
    }

    ResourceListing ListConnections() override {
        const SmbGuard guard;
        ResourceListing listing;
        // The table's keys are in lower case, so a connection made as `\\NAS\Media` is listed as
        // `\\nas\media`.
        for (const std::string& resource : SmbConnections::List()) {
            const bool isShare = resource.find('/') != std::string::npos;
            listing.resources.push_back(
                {ToRemoteName(resource), isShare ? ResourceKind::Share : ResourceKind::Server});
        }
        return listing;
    }

    ResourceListing Enumerate(const std::string& container) override {
        const SmbGuard guard;
        const std::string resource = ToResource(container);
        std::optional<ResourceListing> listing;
        // A machine is browsed on its session from the table, with the login known for it and a
        // second try. Anything else gets a session of its own with an empty login, which ends with
        // this call.
        if (container.starts_with(kUncPrefix)) {
            listing =
                SmbConnections::Run(resource, [&](SmbSession& session) { return Browse(session, resource); });
        } else if (const auto session = SmbSession::Create({})) {
            listing = Browse(*session, resource);
            // No machine announces itself, which is the rule on today's networks.
            if (!listing && GetLastError() == kErrorFileNotFound) {
                // An empty listing without an error, so the caller sees a network with nothing in
                // it instead of a failure.
                return {};
            }
        }
        return listing ? *listing : FailedListing();
    }

private:
    static ResourceListing FailedListing() {
        ResourceListing listing;
        listing.openError = GetLastError();
        // The general code says nothing by itself, so the caller is pointed to providerError,
        // which carries errno and its text.
        if (listing.openError == kErrorGeneralFailure) {
            listing.openError = kErrorExtended;
            listing.providerError = {"libsmbclient", errno, std::generic_category().message(errno)};
        }
        return listing;
    }
};

}  // namespace

ShareNetwork& SystemShareNetwork() {
    static constinit SmbNetwork network;
    return network;
}

std::chrono::milliseconds GetShareTimeout() {
    return g_timeout;
}

void SetShareTimeout(std::chrono::milliseconds timeout) {
    g_timeout = timeout;
}

}  // namespace platform
