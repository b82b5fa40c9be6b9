#include "base/platform/linux/save/StickyGuard.h"

#include <sys/stat.h>

#include <charconv>
#include <optional>
#include <string>

#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/platform/linux/save/FoundFile.h"
#include "base/platform/linux/save/HeldFolder.h"

namespace platform {
namespace {

// The levels of fs.protected_fifos and fs.protected_regular.
enum class Guard {
    Off = 0,
    WorldWritable = 1,  ///< in sticky folders that everyone may write
    GroupWritable = 2,  ///< in those that their group may write, too
};

// A guard that cannot be read, as in a container without /proc/sys, is taken as the strictest.
Guard GuardOf(const char* setting) {
    const std::string text = ReadWholeFile(setting).value_or("");
    int level = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), level);
    if (failure != std::errc() || level < static_cast<int>(Guard::Off)) {
        return Guard::GroupWritable;
    }
    return level >= static_cast<int>(Guard::GroupWritable) ? Guard::GroupWritable : static_cast<Guard>(level);
}

// The kernel guards every kind of file but a FIFO and a regular file as the setting 1 would, whatever the
// settings say.
Guard GuardFor(mode_t type) {
    if (S_ISFIFO(type)) {
        return GuardOf("/proc/sys/fs/protected_fifos");
    }
    if (S_ISREG(type)) {
        return GuardOf("/proc/sys/fs/protected_regular");
    }
    return Guard::WorldWritable;
}

bool Refused() {
    SetLastError(kErrorAccessDenied);
    return false;
}

}  // namespace

bool PassesStickyGuard(const HeldFolder& folder, const struct stat& file) {
    struct stat held;
    if (::fstat(folder.Get(), &held) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if ((held.st_mode & S_ISVTX) == 0 || file.st_uid == held.st_uid || file.st_uid == Saver()) {
        return true;
    }
    const Guard guard = GuardFor(file.st_mode);
    if (guard == Guard::Off) {
        return true;
    }
    if ((held.st_mode & S_IWOTH) != 0) {
        return Refused();
    }
    return guard == Guard::GroupWritable && (held.st_mode & S_IWGRP) != 0 ? Refused() : true;
}

}  // namespace platform
