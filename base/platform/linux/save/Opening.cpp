#include "base/platform/linux/save/Opening.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include "base/platform/LastError.h"
#include "base/platform/linux/Paths.h"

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

}  // namespace

std::unique_ptr<LocalFile> OpenEarlier(const FoundFile& earlier) {
    if (!earlier.behindDescriptor && !earlier.folder.Leads(earlier.name, earlier.status)) {
        return nullptr;
    }
    const auto open = [&](int flags) {
        std::unique_ptr<LocalFile> file = OpenInPlace(AT_FDCWD, DescriptorPath(earlier.file.Get()), flags);
        const bool noProc =
            !file && (GetLastError() == kErrorFileNotFound || GetLastError() == kErrorPathNotFound);
        if (noProc && !earlier.behindDescriptor) {
            file = OpenInPlace(earlier.folder.Get(), earlier.name, flags | O_NOFOLLOW);
        }
        return file;
    };
    std::unique_ptr<LocalFile> file = open(O_RDWR | O_NONBLOCK);
    if (!file && GetLastError() == kErrorAccessDenied) {
        file = open(O_WRONLY | O_NONBLOCK);
    }
    return IfFound(std::move(file), earlier.status);
}

std::unique_ptr<File> OpenNotRegular(const FoundFile& found) {
    if (S_ISBLK(found.status.st_mode) || S_ISDIR(found.status.st_mode)) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | (found.behindDescriptor ? 0 : O_NOFOLLOW);
    return IfFound(OpenInPlace(found.folder.Get(), found.name, flags), found.status);
}

}  // namespace platform
