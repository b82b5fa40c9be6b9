#include "base/platform/linux/save/Room.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/platform/LastError.h"

namespace platform {
namespace {

// A file system that copies on write keeps back room for its own trees and refuses data well before the
// free room it reports is gone: a small btrfs with mixed block groups, for one, stops at about 1.7 MB.
constexpr int64_t kCopyOnWriteBookkeeping = 4 << 20;
// Filling a hole may also take blocks that point to the new ones: ext2 takes one for each 1024, and a 64th
// leaves room to spare.
constexpr int64_t kHolesPerPointerBlock = 64;
constexpr int64_t kStatBlockSize = 512;
// What a btrfs quota counts beside the data that a save in place adds: the metadata that its steps reserve
// meanwhile. Without it a small file's content could be refused after the file was cut, and so could the
// undo; a block of room ahead keeps it whole, and one node of 16 KiB leaves some to spare.
constexpr int64_t kQuotaBookkeeping = 16 << 10;

// File systems that write an overwritten block where it lies, so that an overwrite needs no room once each
// block of its range is allocated and the file's own. Of any other, the worst is assumed.
constexpr unsigned long kOverwriteInPlace[] = {EXT4_SUPER_MAGIC, TMPFS_MAGIC,       RAMFS_MAGIC,
                                               XFS_SUPER_MAGIC,  MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC};

enum class Reservation { Made, Unsupported, Failed };

// ext4 keeps what a failed call allocated, but as blocks that read as zeros, like the holes they fill.
Reservation Reserve(int descriptor, int64_t length) {
    for (const int mode : {FALLOC_FL_UNSHARE_RANGE | FALLOC_FL_KEEP_SIZE, FALLOC_FL_KEEP_SIZE}) {
        if (TEMP_FAILURE_RETRY(::fallocate(descriptor, mode, 0, length)) == 0) {
            return Reservation::Made;
        }
        if (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS) {
            SetLastErrorFromErrno();
            return Reservation::Failed;
        }
    }
    return Reservation::Unsupported;
}

// The room that overwriting the first `length` bytes may take, the file system's own bookkeeping included.
int64_t RoomNeeded(int descriptor, int64_t length, Reservation reservation) {
    if (!OverwritesInPlace(descriptor)) {
        return length + kCopyOnWriteBookkeeping;  // every block overwritten gets a new one
    }
    if (reservation == Reservation::Made) {
        return 0;
    }
    // With nothing allocated ahead, the holes are what the blocks the file has do not cover.
    struct stat status;
    const int64_t holes = ::fstat(descriptor, &status) == 0
                              ? std::max<int64_t>(0, length - status.st_blocks * kStatBlockSize)
                              : length;
    return holes + holes / kHolesPerPointerBlock;
}

bool HasRoom(int descriptor, int64_t needed) {
    struct statvfs room;
    if (::fstatvfs(descriptor, &room) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (static_cast<int64_t>(room.f_bavail * room.f_frsize) < needed) {
        SetLastError(kErrorDiskFull);
        return false;
    }
    return true;
}

}  // namespace

bool OverwritesInPlace(int descriptor) {
    struct statfs system;
    return ::fstatfs(descriptor, &system) == 0 &&
           std::ranges::find(kOverwriteInPlace, static_cast<unsigned long>(system.f_type)) !=
               std::end(kOverwriteInPlace);
}

bool MakeSureOfRoom(int descriptor, int64_t length) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const bool allocated = TEMP_FAILURE_RETRY(::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, status.st_size,
                                                          length + kQuotaBookkeeping)) == 0;
    if (!allocated && (errno == EOPNOTSUPP || errno == ENOSYS)) {
        return true;
    }
    const int cause = errno;
    // Cutting the file at its own length lets go of what lies past it, of a full disk's part too.
    const bool released = ::ftruncate(descriptor, status.st_size) == 0;
    if (!allocated || !released) {
        SetLastError(ErrorFromErrno(allocated ? errno : cause));
        return false;
    }
    return true;
}

bool HasRoomToWrite(int descriptor, int64_t length) {
    return HasRoom(descriptor, OverwritesInPlace(descriptor) ? length : length + kCopyOnWriteBookkeeping);
}

bool ReserveOverwrite(int descriptor, int64_t length) {
    if (length <= 0) {
        return true;
    }
    const Reservation reservation = Reserve(descriptor, length);
    if (reservation == Reservation::Failed) {
        return false;
    }
    const int64_t needed = RoomNeeded(descriptor, length, reservation);
    return needed == 0 || HasRoom(descriptor, needed);
}

}  // namespace platform
