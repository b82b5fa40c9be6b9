#include "base/platform/linux/save/FoundFile.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/platform/LastError.h"
#include "base/platform/linux/Paths.h"
#include "base/platform/linux/save/Links.h"

namespace platform {
namespace {

bool Followed(const std::vector<uid_t>& linkOwners, uid_t fileOwner) {
    const bool followed =
        std::ranges::all_of(linkOwners, [&](uid_t owner) { return MayFollow(owner, fileOwner); });
    if (!followed) {
        SetLastError(kErrorAccessDenied);
    }
    return followed;
}

bool Describe(FoundFile& found) {
    // FUSE and NFS answer from what they were told of the file a while ago, and a count of its names that
    // is out of date would have a save replace a file that has other names: they are asked afresh.
    struct statx fresh;
    ::statx(found.file.Get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_NLINK, &fresh);
    if (::fstat(found.file.Get(), &found.status) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// Follows the link of /proc that `found` names to the file behind the descriptor.
std::optional<FoundFile> FollowDescriptorLink(FoundFile found, const std::vector<uid_t>& linkOwners) {
    found.file =
        Descriptor(TEMP_FAILURE_RETRY(::openat(found.folder.Get(), found.name.c_str(), O_PATH | O_CLOEXEC)));
    found.behindDescriptor = true;
    if (!found.file) {
        SetLastErrorFromErrno();
        return std::nullopt;
    }
    return Describe(found) && Followed(linkOwners, found.status.st_uid) ? std::optional(std::move(found))
                                                                        : std::nullopt;
}

}  // namespace

uid_t Saver() {
    // An id that cannot be set changes nothing, and the call gives the current one either way.
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

std::optional<FoundFile> FindFile(const std::string& path) {
    const HeldFolder folder = HeldFolder::Open(FolderOf(path));
    return folder ? FindFile(folder, LastNameOf(path)) : std::nullopt;
}

std::optional<FoundFile> FindFile(const HeldFolder& start, const std::string& name) {
    FoundFile found{start.Duplicate(), name};
    if (!found.folder) {
        return std::nullopt;
    }
    std::vector<uid_t> linkOwners;
    for (int links = 0; links <= kMostLinks; ++links) {
        if (found.name.empty() || found.name == "." || found.name == "..") {
            SetLastError(kErrorAccessDenied);  // a folder
            return std::nullopt;
        }
        found.file = Descriptor(TEMP_FAILURE_RETRY(
            ::openat(found.folder.Get(), found.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
        if (!found.file) {
            if (errno != ENOENT) {
                SetLastErrorFromErrno();
                return std::nullopt;
            }
            found.status = {};
            return Followed(linkOwners, Saver()) ? std::optional(std::move(found)) : std::nullopt;
        }
        if (!Describe(found)) {
            return std::nullopt;
        }
        if (!S_ISLNK(found.status.st_mode)) {
            return Followed(linkOwners, found.status.st_uid) ? std::optional(std::move(found)) : std::nullopt;
        }
        linkOwners.push_back(found.status.st_uid);
        found.throughLink = true;
        if (IsDescriptorLink(found.file.Get())) {
            return FollowDescriptorLink(std::move(found), linkOwners);
        }
        const std::optional<std::string> target = TargetOf(found.file.Get());
        if (!target) {
            return std::nullopt;
        }
        // The folder part of a link's target keeps the rule that the folder part of the path keeps.
        found.folder = found.folder.Walk(FolderOf(*target));
        if (!found.folder) {
            return std::nullopt;
        }
        found.name = LastNameOf(*target);
    }
    SetLastError(ErrorFromErrno(ELOOP));
    return std::nullopt;
}

}  // namespace platform
