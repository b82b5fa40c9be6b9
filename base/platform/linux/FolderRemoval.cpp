#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/Paths.h"

namespace platform {
namespace {

/// Each level of a walk holds a descriptor, and the host's share of them is limited.
constexpr int kMostLevels = 64;

struct ListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

/// A folder opened for listing; it owns its descriptor, which `dirfd` gives for the calls relative to it.
using Listing = std::unique_ptr<DIR, ListingCloser>;

bool Fail(int cause) {
    SetLastError(ErrorFromErrno(cause));
    return false;
}

/// Opens the folder `name` of `parent` (a descriptor, or AT_FDCWD for a path) for listing, with `flags`
/// added. Null, with errno set, on failure.
Listing OpenListing(int parent, const char* name, int flags) {
    const int descriptor =
        TEMP_FAILURE_RETRY(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | flags));
    Listing listing(descriptor >= 0 ? ::fdopendir(descriptor) : nullptr);
    if (!listing && descriptor >= 0) {
        const int cause = errno;
        const Descriptor unlisted(descriptor);  // fdopendir takes the descriptor only where it succeeds
        errno = cause;
    }
    return listing;
}

/// The names in `listing`, without "." and "..". They are read before any is removed, since a folder read
/// while it changes may give a name twice or not at all.
std::optional<std::vector<std::string>> NamesIn(DIR* listing) {
    std::vector<std::string> names;
    // Only errno tells the end of the folder from a failure.
    for (errno = 0; const dirent* next = ::readdir(listing); errno = 0) {
        const std::string_view name = next->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    if (errno != 0) {
        Fail(errno);
        return std::nullopt;
    }
    return names;
}

/// Removes the name of what is no folder, or has stopped being one: a link goes itself.
bool RemoveName(int parent, const char* name) {
    return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT || Fail(errno);
}

bool RemoveEntry(int parent, const std::string& name, dev_t device, int levels);

/// Empties the folder `name` of `parent` through a descriptor of its own, then removes it.
bool RemoveFolder(int parent, const std::string& name, dev_t device, int levels) {
    const Listing folder = OpenListing(parent, name.c_str(), O_NOFOLLOW);
    if (!folder) {
        // A link or a file took the folder's name since it was looked at.
        return errno == ELOOP || errno == ENOTDIR ? RemoveName(parent, name.c_str())
                                                  : errno == ENOENT || Fail(errno);
    }
    struct stat status;
    if (::fstat(::dirfd(folder.get()), &status) != 0) {
        return Fail(errno);
    }
    if (status.st_dev != device) {
        return Fail(EXDEV);  // a folder mounted on the name since it was looked at
    }
    const std::optional<std::vector<std::string>> names = NamesIn(folder.get());
    if (!names) {
        return false;
    }
    bool whole = true;
    for (const std::string& inner : *names) {
        whole = RemoveEntry(::dirfd(folder.get()), inner, device, levels - 1) && whole;
    }
    if (!whole) {
        return false;
    }
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
        return true;
    }
    // A link that took the folder's name while it was emptied goes itself.
    return errno == ENOTDIR ? RemoveName(parent, name.c_str()) : Fail(errno);
}

/// True for the top folder of a mount, a bind mount of a folder of the same file system included.
bool IsMountPoint(const struct statx& status, dev_t device) {
    const bool marked = (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return marked || makedev(status.stx_dev_major, status.stx_dev_minor) != device;
}

bool RemoveEntry(int parent, const std::string& name, dev_t device, int levels) {
    struct statx status;
    if (::statx(parent, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &status) != 0) {
        return errno == ENOENT || Fail(errno);
    }
    if (!S_ISDIR(status.stx_mode)) {
        return RemoveName(parent, name.c_str());
    }
    if (IsMountPoint(status, device)) {
        return Fail(EXDEV);  // its content is another mount's
    }
    return levels > 0 ? RemoveFolder(parent, name, device, levels) : Fail(ENAMETOOLONG);
}

// Removes the entry `name` of `folder`, with all that it holds where it is a folder, through descriptors
// opened from `folder` down, so that each removal lands in the folder that was opened whatever is renamed
// meanwhile. True when the name is gone; false, with the last error set, when anything of it is left.
bool RemoveWholeEntry(int folder, const std::string& name, dev_t device) {
    return RemoveEntry(folder, name, device, kMostLevels);
}

}  // namespace

bool RemoveChosenEntries(const std::string& path, const std::function<bool(const std::string&)>& chosen) {
    if (path.starts_with(R"(\\)")) {
        SetLastError(kErrorNotSupported);  // a share's folder, which the local disk must not be asked for
        return false;
    }
    std::string local = path;
    std::replace(local.begin(), local.end(), '\\', '/');
    const Listing folder = OpenListing(AT_FDCWD, local.c_str(), 0);
    if (!folder) {
        SetLastErrorForPath(local);
        return false;
    }
    struct stat status;
    if (::fstat(::dirfd(folder.get()), &status) != 0) {
        return Fail(errno);
    }
    const std::optional<std::vector<std::string>> names = NamesIn(folder.get());
    if (!names) {
        return false;
    }
    bool whole = true;
    for (const std::string& name : *names) {
        if (chosen(name)) {
            whole = RemoveWholeEntry(::dirfd(folder.get()), name, status.st_dev) && whole;
        }
    }
    return whole;
}

}  // namespace platform
