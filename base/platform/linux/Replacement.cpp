#include "base/platform/linux/Replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/Draft.h"
#include "base/platform/linux/InPlace.h"
#include "base/platform/linux/LocalFile.h"

namespace platform {
namespace {

std::unique_ptr<LocalFile> OpenEarlier(const std::string& path);

// How a draft beside the earlier file takes its place at Commit().
enum class Delivery {
    Create,   ///< The draft becomes a new file.
    Publish,  ///< The draft becomes the file, or, where that is refused, the file takes the draft's content.
    InPlace,  ///< The file takes the draft's content, as the draft cannot carry all that the file does.
};

/// A file that a save writes over, and the name of it that every later step uses: for a regular file, one
/// with no link in it.
struct Earlier {
    struct stat status;
    std::string path;
};

// The kernel's own walk finds the file, so that its rules on links hold for a save as for any opening:
// where it refuses to follow a link, the save fails rather than find the file by reading the link. Empty,
// with the last error set ("file not found" where nothing has the name, or "busy" where the file moved
// meanwhile), when there is none to write over.
std::optional<Earlier> FindEarlier(const std::string& path) {
    const Descriptor found(TEMP_FAILURE_RETRY(::open(path.c_str(), O_PATH | O_CLOEXEC)));
    Earlier earlier{};
    if (!found || ::fstat(found.Get(), &earlier.status) != 0) {
        SetLastErrorForPath(path);
        return std::nullopt;
    }
    if (!S_ISREG(earlier.status.st_mode)) {
        earlier.path = path;  // written where it is, and never renamed over
        return earlier;
    }
    // The kernel names what it opened. Without /proc the name is worked out, and so has to lead there too.
    std::error_code unnamed;
    earlier.path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(found.Get()), unnamed);
    if (unnamed) {
        earlier.path = std::filesystem::canonical(path, unnamed);
    }
    struct stat named;
    if (unnamed || ::stat(earlier.path.c_str(), &named) != 0 || named.st_dev != earlier.status.st_dev ||
        named.st_ino != earlier.status.st_ino) {
        SetLastError(kErrorBusy);
        return std::nullopt;
    }
    return earlier;
}

// How the draft `draft`, made beside `earlier`, takes its place. A rename would part the file from its other
// names, and from what the draft cannot be given; in a folder that only grows it would be refused, and
// leave the name it needs behind.
Delivery DeliveryOver(int draft, const Earlier& earlier) {
    return earlier.status.st_nlink == 1 && !OnlyGrows(FolderOf(earlier.path)) &&
                   CarryOver(draft, earlier.status, earlier.path)
               ? Delivery::Publish
               : Delivery::InPlace;
}

class ReplacementFile final : public LocalFile {
public:
    ReplacementFile(Draft draft, std::string target, Delivery delivery)
        : LocalFile(std::move(draft.descriptor)),
          m_draftName(std::move(draft.name)),
          m_target(std::move(target)),
          m_delivery(delivery) {}

    ~ReplacementFile() override {
        if (!m_draftName.empty()) {
            ::unlink(m_draftName.c_str());
        }
    }

    // Some file systems report a full disk only when the bytes are flushed. A rename can be refused where
    // writing is not: over a mount point, or by a security module.
    bool Commit() override {
        if (!Flush()) {
            return false;
        }
        if (m_delivery == Delivery::Create) {
            if (!m_draftName.empty() && !GiveNewFileMode(Handle(), FolderOf(m_target), kNewFileMode)) {
                return false;
            }
            if (PublishDraft(Handle(), m_draftName, m_target, false)) {
                m_draftName.clear();
                return true;
            }
            if (GetLastError() != kErrorAlreadyExists || !GoOverWhatTookTheName()) {
                return false;
            }
        }
        if (m_delivery != Delivery::InPlace) {
            if (PublishDraft(Handle(), m_draftName, m_target, true)) {
                m_draftName.clear();
                return true;
            }
            if (GetLastError() != kErrorAccessDenied && GetLastError() != kErrorBusy) {
                return false;
            }
        }
        const std::unique_ptr<LocalFile> target = OpenEarlier(m_target);
        const int64_t size = Size();
        return target && size >= 0 && WriteInPlace(*this, size, {FolderOf(m_target), true}, *target);
    }

private:
    // The name was taken after the draft was made. A file that took it is saved over as it would have been
    // had it been there at the opening, never replaced by a draft that carries nothing of it; a link that
    // leads nowhere is replaced, as it would have been.
    bool GoOverWhatTookTheName() {
        const std::optional<Earlier> now = FindEarlier(m_target);
        struct stat name;
        const bool isLink = ::lstat(m_target.c_str(), &name) == 0 && S_ISLNK(name.st_mode);
        if (!now) {
            if (GetLastError() != kErrorFileNotFound) {
                return false;
            }
            if (!isLink) {
                SetLastError(kErrorBusy);  // gone again meanwhile
                return false;
            }
            m_delivery = Delivery::Publish;
            return true;
        }
        // The draft can take the place only of a file of its own folder, and OpenEarlier() refuses any other
        // kind.
        m_delivery =
            S_ISREG(now->status.st_mode) && !isLink ? DeliveryOver(Handle(), *now) : Delivery::InPlace;
        m_target = now->path;
        if (m_delivery == Delivery::InPlace && !m_draftName.empty()) {
            ::fchmod(Handle(), kNamedDraftMode);  // no longer the mode of a new file
        }
        return true;
    }

    std::string m_draftName;
    std::string m_target;
    Delivery m_delivery;
};

// The earlier file of a save that writes over it: for reading too where that is allowed, so that its blocks
// can be shared. Anything but a regular file is refused ("access denied"), a FIFO among them, which would
// otherwise keep the save waiting for a reader.
std::unique_ptr<LocalFile> OpenEarlier(const std::string& path) {
    std::unique_ptr<LocalFile> file = OpenInPlace(path, O_RDWR | O_NONBLOCK);
    if (!file && GetLastError() == kErrorAccessDenied) {
        file = OpenInPlace(path, O_WRONLY | O_NONBLOCK);
    }
    if (file && (file->Stat().value_or(FileStat{}).mode & kModeTypeMask) != kModeRegular) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    return file;
}

// Where no draft can be put beside the earlier file, that file itself has to take the new content, which
// waits until Commit(), so that an abandoned or failed save leaves the earlier file as it was.
std::unique_ptr<File> OpenDeferredInPlace(const std::string& path) {
    std::shared_ptr<LocalFile> target = OpenEarlier(path);
    return target ? OpenSpool([target](LocalFile& content, int64_t size) {
        return WriteInPlace(content, size, {TemporaryFolder() + "/", false}, *target);
    })
                  : nullptr;
}

}  // namespace

std::unique_ptr<File> OpenReplacement(const std::string& path) {
    const std::optional<Earlier> earlier = FindEarlier(path);
    if (!earlier) {
        if (GetLastError() != kErrorFileNotFound && GetLastError() != kErrorPathNotFound) {
            return nullptr;
        }
        Draft draft = OpenDraft(FolderOf(path), kNewFileMode);
        return draft.descriptor ? std::make_unique<ReplacementFile>(std::move(draft), path, Delivery::Create)
                                : nullptr;
    }
    // A device cannot wait for the content. A FIFO without a reader fails at once ("not ready").
    if (!S_ISREG(earlier->status.st_mode)) {
        return OpenInPlace(earlier->path, O_WRONLY | O_TRUNC | O_NONBLOCK);
    }
    // A rename asks only the folder for permission, and would do away with a read-only file.
    if (::faccessat(AT_FDCWD, earlier->path.c_str(), W_OK, AT_EACCESS) != 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }

    // A link stays a link; the file behind it is replaced.
    const std::string& target = earlier->path;
    Draft draft = OpenDraft(FolderOf(target), kNewFileMode);
    if (!draft.descriptor) {
        // A folder that takes no new names may still let its files be written.
        return GetLastError() == kErrorAccessDenied ? OpenDeferredInPlace(target) : nullptr;
    }
    const Delivery delivery = DeliveryOver(draft.descriptor.Get(), *earlier);
    return std::make_unique<ReplacementFile>(std::move(draft), target, delivery);
}

}  // namespace platform
