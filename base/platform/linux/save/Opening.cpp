#include "base/platform/linux/save/Opening.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include "base/platform/LastError.h"
#include "base/platform/linux/Paths.h"
#include "base/platform/linux/save/StickyGuard.h"

namespace platform {
namespace {

// `file`, where it is the file that `found` describes; null otherwise, with "busy" where it is another.
std::unique_ptr<LocalFile> IfFound(std::unique_ptr<LocalFile> file, const struct stat& found) {
    const std::optional<FileStat> opened = file ? file->Stat() : std::nullopt;
    if (opened && (opened->device != found.st_dev || opened->inode != found.st_ino)) {
        SetLastError(kErrorBusy);
        return nullptr;
    }
    return opened ? std::move(file) : nullptr;
}

// The file that `found` holds, opened with `flags` through its descriptor, whatever became of its name
// meanwhile: never by a name that may lead elsewhere by now, nor with O_CREAT, which would make a file
// where the name has gone. Without /proc it is opened by its name while that still leads to it.
std::unique_ptr<LocalFile> Reopen(const FoundFile& found, int flags) {
    std::unique_ptr<LocalFile> file = OpenInPlace(AT_FDCWD, DescriptorPath(found.file.Get()), flags);
    const bool noProc =
        !file && (GetLastError() == kErrorFileNotFound || GetLastError() == kErrorPathNotFound);
    if (noProc && !found.behindDescriptor && found.folder.Leads(found.name, found.status)) {
        file = OpenInPlace(found.folder.Get(), found.name, flags | O_NOFOLLOW);
    }
    return file;
}

}  // namespace

std::unique_ptr<LocalFile> OpenEarlier(const FoundFile& earlier) {
    if (!earlier.behindDescriptor && !earlier.folder.Leads(earlier.name, earlier.status)) {
        return nullptr;
    }
    std::unique_ptr<LocalFile> file = Reopen(earlier, O_RDWR | O_NONBLOCK);
    if (!file && GetLastError() == kErrorAccessDenied) {
        file = Reopen(earlier, O_WRONLY | O_NONBLOCK);
    }
    return IfFound(std::move(file), earlier.status);
}

std::unique_ptr<File> OpenNotRegular(const FoundFile& found) {
    if (S_ISBLK(found.status.st_mode) || S_ISDIR(found.status.st_mode)) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    return OpenFound(found, O_WRONLY | O_NONBLOCK);
}

std::unique_ptr<LocalFile> OpenFound(const FoundFile& found, int flags) {
    // Opened without O_CREAT, the kernel no longer guards it in a sticky folder: the library does.
    if (!PassesStickyGuard(found.folder, found.status)) {
        return nullptr;
    }
    return IfFound(Reopen(found, flags), found.status);
}

}  // namespace platform
