#include "base/platform/linux/save/SharedBlocks.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "base/platform/LastError.h"

namespace platform {

Sharing ShareBlocks(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t length) {
    // A length of 0 would mean "to the end of the source".
    if (length <= 0) {
        return Sharing::Shared;
    }
    const file_clone_range range{.src_fd = from,
                                 .src_offset = static_cast<__u64>(fromOffset),
                                 .src_length = static_cast<__u64>(length),
                                 .dest_offset = static_cast<__u64>(toOffset)};
    if (::ioctl(to, FICLONERANGE, &range) == 0) {
        return Sharing::Shared;
    }
    SetLastErrorFromErrno();
    switch (errno) {
        // Another file system or mount; one that cannot share at all; btrfs refuses to share between a
        // file that copies on write and one that does not with EINVAL, as it does for a range it cannot take;
        // and a descriptor that may not be read.
        case EXDEV:
        case EOPNOTSUPP:
        case ENOTTY:
        case ENOSYS:
        case EINVAL:
        case EBADF:
        case EPERM:
            return Sharing::Unsupported;
        default:
            return Sharing::Failed;
    }
}

}  // namespace platform
