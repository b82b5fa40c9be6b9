/*
 * Judges a link by owner and reads its target and file system through a held descriptor, never by
 * name.
 */
#include "base/platform/linux/save/Links.h"

#include <linux/limits.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/LastError.h"
#include "base/platform/linux/save/FoundFile.h"

namespace platform {

bool MayFollow(uid_t linkOwner, uid_t owner) {
    constexpr uid_t kRoot = 0;
    return linkOwner == kRoot || linkOwner == Saver() || linkOwner == owner;
}

std::optional<std::string> TargetOf(int link) {
    std::string target(PATH_MAX, '\0');
    const ssize_t count = ::readlinkat(link, "", target.data(), target.size());
    // readlinkat cuts a long target without an error, so a count that fills the buffer is refused:
    // of 4096 bytes, 4095 is the most accepted.
    if (count < 0 || static_cast<size_t>(count) >= target.size()) {
        SetLastError(count < 0 ? ErrorFromErrno(errno) : kErrorNameTooLong);
        return std::nullopt;
    }
    target.resize(static_cast<size_t>(count));
    return target;
}

bool IsDescriptorLink(int link) {
    struct statfs system;
    // The file system that the link lies on decides, not its target's text; a failed fstatfs gives
    // false.
    return ::fstatfs(link, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

}  // namespace platform
