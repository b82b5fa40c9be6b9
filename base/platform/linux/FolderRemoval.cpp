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
#include "base/platform/linux/save/FoundFile.h"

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

/// Whole where `removed`, else Failed with the last error set.
ChosenRemoval OutcomeOf(bool removed) {
    return removed ? ChosenRemoval::Whole : ChosenRemoval::Failed;
}

/// The outcome of two parts of a walk: a failure outweighs what is spared, which outweighs a removal.
ChosenRemoval Worse(ChosenRemoval first, ChosenRemoval second) {
    return std::max(first, second);
}

/// What a walk stays within, and whose entries it removes. In a folder that everyone may write and that is
/// not sticky, anyone may give another user's folder a chosen name, and the remover's rights may reach
/// where neither user's do: such an entry, with all below it, stays as it was.
struct Walk {
    dev_t device;  ///< of the folder where the walk began, which it does not leave
    uid_t owner;   ///< the remover, the only user whose entries go
};

ChosenRemoval RemoveEntry(int parent, const std::string& name, const Walk& walk, int levels);

/// Empties the folder `name` of `parent` through a descriptor of its own, then removes it.
ChosenRemoval RemoveFolder(int parent, const std::string& name, const Walk& walk, int levels) {
    const Listing folder = OpenListing(parent, name.c_str(), O_NOFOLLOW);
    if (!folder) {
        // A link or a file took the folder's name since it was looked at. Only one who may write `parent`
        // can have put it there, who could as well have removed it.
        return OutcomeOf(errno == ELOOP || errno == ENOTDIR ? RemoveName(parent, name.c_str())
                                                            : errno == ENOENT || Fail(errno));
    }
    struct stat status;
    if (::fstat(::dirfd(folder.get()), &status) != 0) {
        return OutcomeOf(Fail(errno));
    }
    if (status.st_dev != walk.device) {
        return OutcomeOf(Fail(EXDEV));  // a folder mounted on the name since it was looked at
    }
    if (status.st_uid != walk.owner) {
        return ChosenRemoval::Spared;  // another user's folder took the name since it was looked at
    }
    const std::optional<std::vector<std::string>> names = NamesIn(folder.get());
    if (!names) {
        return ChosenRemoval::Failed;
    }
    ChosenRemoval content = ChosenRemoval::Whole;
    for (const std::string& inner : *names) {
        content = Worse(RemoveEntry(::dirfd(folder.get()), inner, walk, levels - 1), content);
    }
    if (content != ChosenRemoval::Whole) {
        return content;  // the folder still holds what was left
    }
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
        return ChosenRemoval::Whole;
    }
    // A link that took the folder's name while it was emptied goes itself.
    return OutcomeOf(errno == ENOTDIR ? RemoveName(parent, name.c_str()) : Fail(errno));
}

/// True for the top folder of a mount, a bind mount of a folder of the same file system included.
bool IsMountPoint(const struct statx& status, dev_t device) {
    const bool marked = (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return marked || makedev(status.stx_dev_major, status.stx_dev_minor) != device;
}

ChosenRemoval RemoveEntry(int parent, const std::string& name, const Walk& walk, int levels) {
    constexpr int kLookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
    struct statx status;
    if (::statx(parent, name.c_str(), kLookFlags, STATX_TYPE | STATX_UID, &status) != 0) {
        return OutcomeOf(errno == ENOENT || Fail(errno));
    }
    if (status.stx_uid != walk.owner) {
        return ChosenRemoval::Spared;
    }
    if (!S_ISDIR(status.stx_mode)) {
        return OutcomeOf(RemoveName(parent, name.c_str()));
    }
    if (IsMountPoint(status, walk.device)) {
        return OutcomeOf(Fail(EXDEV));  // its content is another mount's
    }
    return levels > 0 ? RemoveFolder(parent, name, walk, levels) : OutcomeOf(Fail(ENAMETOOLONG));
}

}  // namespace

ChosenRemoval RemoveChosenEntries(const std::string& path,
                                  const std::function<bool(const std::string&)>& chosen) {
    if (path.starts_with(R"(\\)")) {
        SetLastError(kErrorNotSupported);  // a share's folder, which the local disk must not be asked for
        return ChosenRemoval::Failed;
    }
    std::string local = path;
    std::replace(local.begin(), local.end(), '\\', '/');
    const Listing folder = OpenListing(AT_FDCWD, local.c_str(), 0);
    if (!folder) {
        SetLastErrorForPath(local);
        return ChosenRemoval::Failed;
    }
    struct stat status;
    if (::fstat(::dirfd(folder.get()), &status) != 0) {
        return OutcomeOf(Fail(errno));
    }
    const std::optional<std::vector<std::string>> names = NamesIn(folder.get());
    if (!names) {
        return ChosenRemoval::Failed;
    }
    const Walk walk{.device = status.st_dev, .owner = Saver()};
    ChosenRemoval removal = ChosenRemoval::Whole;
    for (const std::string& name : *names) {
        if (chosen(name)) {
            // Each removal works relative to the descriptors opened from the folder down, so that it lands
            // in the folder that was opened whatever is renamed meanwhile.
            removal = Worse(RemoveEntry(::dirfd(folder.get()), name, walk, kMostLevels), removal);
        }
    }
    return removal;
}

}  // namespace platform
