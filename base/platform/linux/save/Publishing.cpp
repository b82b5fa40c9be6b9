#include "base/platform/linux/save/Publishing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/LastError.h"
#include "base/platform/linux/Paths.h"
#include "base/platform/linux/save/Draft.h"

namespace platform {
namespace {

constexpr int kAttempts = 16;  // for a hidden name that another process took

// Links the file behind `file` under `name` in `folder`. -1, with errno set, on failure.
int LinkAs(int file, const HeldFolder& folder, const std::string& name) {
    const int linked =
        ::linkat(AT_FDCWD, DescriptorPath(file).c_str(), folder.Get(), name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc only a user who may read any file can link one by its descriptor.
    return linked == 0 || errno != ENOENT ? linked
                                          : ::linkat(file, "", folder.Get(), name.c_str(), AT_EMPTY_PATH);
}

// A hidden name in `folder` for the file behind `file`; empty, with the last error set, when none was made.
std::string LinkHidden(int file, const HeldFolder& folder) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string moment = HiddenName();
        if (LinkAs(file, folder, moment) == 0) {
            return moment;
        }
        if (errno != EEXIST) {
            SetLastErrorFromErrno();
            return {};
        }
    }
    SetLastError(kErrorAlreadyExists);
    return {};
}

bool CannotExchange(int cause) {
    return cause == EINVAL || cause == ENOSYS || cause == EOPNOTSUPP;
}

// Sets the last error for a rename that failed with errno. The kernel answers EBUSY for a file that a mount
// lies over, which the folder refuses to rename as a security module may: "busy" is kept for a name that
// leads to another file, or to none.
void SetRenameError() {
    SetLastError(errno == ENOENT ? kErrorBusy : errno == EBUSY ? kErrorAccessDenied : ErrorFromErrno(errno));
}

// Gives the file of the name `moment` the name `name` in `folder`, where `earlier` has to be. The two names
// are exchanged, and what came out is looked at: anything else gets its name back. A file system that
// cannot exchange is asked just before the rename, which leaves a moment in which the name can change.
bool TakeThePlace(const HeldFolder& folder, const std::string& moment, const std::string& name,
                  const struct stat& earlier) {
    const int folderDescriptor = folder.Get();
    if (::renameat2(folderDescriptor, moment.c_str(), folderDescriptor, name.c_str(), RENAME_EXCHANGE) == 0) {
        if (folder.Leads(moment, earlier)) {
            folder.Remove(moment);
            return true;
        }
        ::renameat2(folderDescriptor, moment.c_str(), folderDescriptor, name.c_str(), RENAME_EXCHANGE);
        return false;
    }
    if (!CannotExchange(errno)) {
        SetRenameError();
        return false;
    }
    if (!folder.Leads(name, earlier)) {
        return false;
    }
    if (::renameat(folderDescriptor, moment.c_str(), folderDescriptor, name.c_str()) != 0) {
        SetRenameError();
        return false;
    }
    return true;
}

}  // namespace

bool PublishNew(const HeldFolder& folder, int draft, std::string& draftName, const std::string& name) {
    const int moved = draftName.empty() ? LinkAs(draft, folder, name)
                                        : RenameWithoutReplacing(folder.Get(), draftName.c_str(),
                                                                 folder.Get(), name.c_str());
    if (moved != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    draftName.clear();
    return true;
}

bool PublishOver(const HeldFolder& folder, int draft, std::string& draftName, const std::string& name,
                 const struct stat& earlier) {
    // To take the place of another, a draft without a name needs one for a moment, which a folder that came
    // to only grow since the opening would keep.
    const bool unnamed = draftName.empty();
    if (unnamed && folder.OnlyGrows()) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    const std::string moment = unnamed ? LinkHidden(draft, folder) : draftName;
    if (moment.empty()) {
        return false;
    }
    if (!TakeThePlace(folder, moment, name, earlier)) {
        if (unnamed) {
            const int cause = GetLastError();
            folder.Remove(moment);
            SetLastError(cause);
        }
        return false;
    }
    draftName.clear();
    return true;
}

int RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    const int result = ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
    if (result == 0 || errno != EINVAL) {
        return result;
    }
    // NFS and many FUSE file systems do not know the flag.
    if (struct stat target; ::fstatat(toFolder, to, &target, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFolder, from, toFolder, to);
}

}  // namespace platform
