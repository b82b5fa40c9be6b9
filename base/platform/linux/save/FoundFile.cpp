#include "base/platform/linux/save/FoundFile.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <linux/magic.h>
#include <sys/fsuid.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/platform/LastError.h"
#include "base/platform/linux/Paths.h"

namespace platform {
namespace {

constexpr int kMostLinks = 40;  // as many as the kernel follows in one walk

bool Followed(const std::vector<uid_t>& linkOwners, uid_t fileOwner) {
    const uid_t saver = Saver();
    const bool followed =
        std::ranges::all_of(linkOwners, [&](uid_t owner) { return owner == saver || owner == fileOwner; });
    if (!followed) {
        SetLastError(kErrorAccessDenied);
    }
    return followed;
}

// The target of the link that `link` holds (opened with O_PATH | O_NOFOLLOW), so that what is followed
// is the link whose owner was looked at.
std::optional<std::string> TargetOf(int link) {
    std::string target(PATH_MAX, '\0');
    const ssize_t count = ::readlinkat(link, "", target.data(), target.size());
    if (count < 0 || static_cast<size_t>(count) >= target.size()) {
        SetLastError(count < 0 ? ErrorFromErrno(errno) : kErrorNameTooLong);
        return std::nullopt;
    }
    target.resize(static_cast<size_t>(count));
    return target;
}

// The links of /proc to the descriptors of a process name no path ("pipe:[...]"): only the kernel can follow
// them.
bool IsDescriptorLink(int link) {
    struct statfs system;
    return ::fstatfs(link, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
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
    std::vector<uid_t> linkOwners;
    for (int links = 0; found.folder && links <= kMostLinks; ++links) {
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
        // The folder part of a link's target is the kernel's to walk, as that of the path is.
        found.folder = HeldFolder(Descriptor(TEMP_FAILURE_RETRY(
            ::openat(found.folder.Get(), FolderOf(*target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))));
        found.name = LastNameOf(*target);
    }
    // A folder of a link's target that is missing is a missing path, as for the kernel.
    SetLastError(!found.folder && errno == ENOENT ? kErrorPathNotFound
                                                  : ErrorFromErrno(found.folder ? ELOOP : errno));
    return std::nullopt;
}

}  // namespace platform
