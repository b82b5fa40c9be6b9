#include "base/platform/linux/save/HeldFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/LastError.h"

namespace platform {

HeldFolder HeldFolder::Open(const std::string& path) {
    Descriptor folder(TEMP_FAILURE_RETRY(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
    if (!folder) {
        SetLastError(errno == ENOENT ? kErrorPathNotFound : ErrorFromErrno(errno));
    }
    return HeldFolder(std::move(folder));
}

HeldFolder HeldFolder::Duplicate() const {
    Descriptor copy(::fcntl(Get(), F_DUPFD_CLOEXEC, 0));
    if (!copy) {
        SetLastErrorFromErrno();
    }
    return HeldFolder(std::move(copy));
}

bool HeldFolder::Leads(const std::string& name, const struct stat& file) const {
    struct stat now;
    if (::fstatat(Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !IsSameFile(now, file)) {
        SetLastError(kErrorBusy);
        return false;
    }
    return true;
}

bool HeldFolder::IsSame(const HeldFolder& other) const {
    struct stat mine;
    struct stat theirs;
    return ::fstat(Get(), &mine) == 0 && ::fstat(other.Get(), &theirs) == 0 && IsSameFile(mine, theirs);
}

bool HeldFolder::OnlyGrows() const {
    struct statx status;
    return ::statx(Get(), "", AT_EMPTY_PATH, 0, &status) == 0 &&
           (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_APPEND) != 0;
}

void HeldFolder::Remove(const std::string& name) const {
    ::unlinkat(Get(), name.c_str(), 0);
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform
