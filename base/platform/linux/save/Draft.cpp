#include "base/platform/linux/save/Draft.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "base/platform/LastError.h"
#include "base/platform/linux/Paths.h"

namespace platform {
namespace {

constexpr mode_t kModeBits = 07777;
constexpr int kAttempts = 16;  // for a name another process took, or a size that changed meanwhile

/// What `read(buffer, size)` gives, with a buffer that grows until the answer fits, as the calls of the
/// extended attributes want: a size of 0 asks for the size, and another writer may change it meanwhile.
template <typename Read>
std::optional<std::string> ReadGrowing(Read read) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0) {
            return std::nullopt;
        }
        std::string buffer(static_cast<size_t>(needed), '\0');
        const ssize_t count = read(buffer.data(), buffer.size());
        if (count >= 0) {
            buffer.resize(static_cast<size_t>(count));
            return buffer;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

/// The names of the extended attributes that `list` gives; none where the file system has no such thing.
template <typename List>
std::optional<std::vector<std::string>> AttributeNames(List list) {
    const std::optional<std::string> names = ReadGrowing(list);
    if (!names) {
        return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
    }
    std::vector<std::string> result;
    for (size_t start = 0; start < names->size();) {
        const size_t end = names->find('\0', start);
        result.push_back(names->substr(start, end - start));
        start = end == std::string::npos ? names->size() : end + 1;
    }
    return result;
}

// The file that `file` holds with O_PATH, opened by its handle for reading, which only one who may read any
// file may do; empty otherwise. The kernel finds the handle's file system by `mount`, which O_PATH may not
// hold. A file mounted over the name lies on another file system, where the handle may name another file,
// but a draft never takes the place of a mount point, so what it carried is never seen. A lease makes the
// opening fail rather than wait.
Descriptor OpenByHandle(int file, int mount) {
    alignas(file_handle) unsigned char held[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
    auto* const handle = reinterpret_cast<file_handle*>(held);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(file, "", handle, &mountId, AT_EMPTY_PATH) != 0) {
        return {};
    }
    return Descriptor(::open_by_handle_at(mount, handle, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

bool CarryAttributes(int draft, int earlierFile) {
    // The calls that take a descriptor refuse one opened with O_PATH; the kernel's name of it does not, and
    // without /proc the file is opened by its handle instead.
    const std::string earlierPath = DescriptorPath(earlierFile);
    const char* const earlier = earlierPath.c_str();
    const Descriptor opened =
        ::access(earlier, F_OK) != 0 && errno == ENOENT ? OpenByHandle(earlierFile, draft) : Descriptor();
    const auto wanted = AttributeNames([&](char* buffer, size_t size) {
        return opened ? ::flistxattr(opened.Get(), buffer, size) : ::listxattr(earlier, buffer, size);
    });
    const auto present =
        AttributeNames([&](char* buffer, size_t size) { return ::flistxattr(draft, buffer, size); });
    if (!wanted || !present) {
        return false;
    }
    // A folder's default ACL gives a new file one of its own.
    for (const std::string& name : *present) {
        if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() &&
            ::fremovexattr(draft, name.c_str()) != 0 && errno != ENODATA) {
            return false;
        }
    }
    for (const std::string& name : *wanted) {
        const auto value = ReadGrowing([&](char* buffer, size_t size) {
            return opened ? ::fgetxattr(opened.Get(), name.c_str(), buffer, size)
                          : ::getxattr(earlier, name.c_str(), buffer, size);
        });
        const auto given = ReadGrowing(
            [&](char* buffer, size_t size) { return ::fgetxattr(draft, name.c_str(), buffer, size); });
        // A security label the draft has already need not, and often may not, be set again.
        if (!value ||
            (value != given && ::fsetxattr(draft, name.c_str(), value->data(), value->size(), 0) != 0)) {
            return false;
        }
    }
    return true;
}

/// A new file of a hidden name in `folder`, with the permissions `mode` less the umask; without a
/// descriptor, and with the last error set, when none could be made.
Draft CreateHidden(const HeldFolder& folder, unsigned mode) {
    Draft made;
    for (int attempt = 0; attempt < kAttempts && !made.descriptor; ++attempt) {
        made.name = HiddenName();
        made.descriptor = Descriptor(TEMP_FAILURE_RETRY(::openat(
            folder.Get(), made.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode)));
        if (!made.descriptor && errno != EEXIST) {
            break;
        }
    }
    if (!made.descriptor) {
        SetLastErrorFromErrno();
        made.name.clear();
    }
    return made;
}

}  // namespace

std::string HiddenName() {
    return ".cinedex-" + std::to_string(std::random_device()());
}

Draft OpenDraft(const HeldFolder& folder, unsigned mode) {
    Draft draft{
        Descriptor(TEMP_FAILURE_RETRY(::openat(folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode))),
        {}};
    if (draft.descriptor || (errno != EOPNOTSUPP && errno != EISDIR)) {
        if (!draft.descriptor) {
            SetLastErrorFromErrno();
        }
        return draft;
    }
    // Some file systems, NFS among them, cannot make a file without a name.
    return CreateHidden(folder, kNamedDraftMode & mode);
}

Descriptor OpenUnnamed(const HeldFolder& folder, unsigned mode) {
    Draft draft = OpenDraft(folder, mode);
    if (!draft.name.empty()) {
        folder.Remove(draft.name);
    }
    return std::move(draft.descriptor);
}

bool CarryOver(int descriptor, const struct stat& earlier, int earlierFile) {
    // Only root may give a file away, and only to a group it is in may a user give it. Some file systems
    // know neither owners nor permissions, and refuse the call: what counts is the result. The earlier
    // file's mode and ACL would open a draft of another group to that group, which the finished file may
    // not admit, so a draft that stays another's keeps the mode it was made with.
    std::ignore = ::fchown(descriptor, earlier.st_uid, earlier.st_gid);
    struct stat given;
    if (::fstat(descriptor, &given) != 0 || given.st_uid != earlier.st_uid ||
        given.st_gid != earlier.st_gid) {
        return false;
    }
    // A change of owner takes away the capabilities and the set-user-id bit, so these come after it; the
    // ACL sets the group's bits to its mask, which the mode holds already.
    if (!CarryAttributes(descriptor, earlierFile)) {
        return false;
    }
    ::fchmod(descriptor, earlier.st_mode & kModeBits);
    return ::fstat(descriptor, &given) == 0 && (given.st_mode & kModeBits) == (earlier.st_mode & kModeBits);
}

std::optional<unsigned> NewFileMode(const HeldFolder& folder, unsigned mode) {
    // The umask cannot be read without being changed for every thread, and a default ACL counts instead of
    // it: an empty file, which tells nothing to whoever opens it, shows the mode.
    const Draft probe = CreateHidden(folder, mode);
    if (!probe.descriptor) {
        return std::nullopt;
    }
    struct stat status;
    const bool learnt = ::fstat(probe.descriptor.Get(), &status) == 0;
    if (!learnt) {
        SetLastErrorFromErrno();
    }
    folder.Remove(probe.name);
    return learnt ? std::optional(status.st_mode & kModeBits) : std::nullopt;
}

}  // namespace platform
