#include "base/platform/linux/save/Replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/platform/LastError.h"
#include "base/platform/linux/LocalFile.h"
#include "base/platform/linux/Paths.h"
#include "base/platform/linux/save/Draft.h"
#include "base/platform/linux/save/FoundFile.h"
#include "base/platform/linux/save/InPlace.h"
#include "base/platform/linux/save/Namers.h"
#include "base/platform/linux/save/Opening.h"
#include "base/platform/linux/save/Publishing.h"

namespace platform {
namespace {

// How a draft beside the earlier file takes its place at Commit().
enum class Delivery {
    Create,   ///< The draft becomes a new file.
    Replace,  ///< The draft becomes the file, or, where the rename is refused, the file takes the draft's
              ///< content, if it may be written where it lies.
    InPlace,  ///< The file takes the draft's content, for each of its names, or all it carries, to keep.
};

// How the draft `draft` takes the place of `earlier`; nothing, with "access denied", where the file may
// neither be written where it lies nor replaced. A rename would part the file from its other names, and
// from what the draft cannot be given; in a folder that only grows it would be refused, and leave the name
// it needs behind. Yet a file whose name another user could have given it, and who could not write it, may
// be another user's private file under a second name, and is replaced as a file with one name would be.
// The count of names only tells whether there are others to keep: a count of one may have been read while
// another user had taken the saved name away, so that it never lets the content go where the file lies.
std::optional<Delivery> DeliveryOver(int draft, const FoundFile& earlier) {
    const bool mayGoInPlace = MayWriteWhereItLies(earlier);
    if (earlier.status.st_nlink > 1 && mayGoInPlace) {
        return Delivery::InPlace;
    }
    if (!earlier.folder.OnlyGrows() && CarryOver(draft, earlier.status, earlier.file.Get())) {
        return Delivery::Replace;
    }
    if (mayGoInPlace) {
        return Delivery::InPlace;
    }
    SetLastError(kErrorAccessDenied);
    return std::nullopt;
}

// Where the content can only be written over `earlier`, whether it may be; "access denied" otherwise.
bool MayGoInPlace(const FoundFile& earlier) {
    if (MayWriteWhereItLies(earlier)) {
        return true;
    }
    SetLastError(kErrorAccessDenied);
    return false;
}

class ReplacementFile final : public LocalFile {
public:
    ReplacementFile(Draft draft, HeldFolder folder, FoundFile target, Delivery delivery)
        : LocalFile(std::move(draft.descriptor)),
          m_draftName(std::move(draft.name)),
          m_folder(std::move(folder)),
          m_target(std::move(target)),
          m_delivery(delivery) {}

    ~ReplacementFile() override {
        if (!m_draftName.empty()) {
            m_folder.Remove(m_draftName);
        }
    }

    // Some file systems report a full disk only when the bytes are flushed. A rename can be refused where
    // writing is not: over a mount point, or by a security module. Where another file has the name by now
    // ("busy"), the file found is not written even once the name leads back to it: its count of names was
    // read once, and the name may have been away just then.
    bool Commit() override {
        if (!Flush()) {
            return false;
        }
        if (m_delivery == Delivery::Create) {
            if (PublishNewFile()) {
                return true;
            }
            if (GetLastError() != kErrorAlreadyExists || !GoOverWhatTookTheName()) {
                return false;
            }
            if (m_delivery == Delivery::Create) {
                return PublishNewFile();
            }
        }
        if (m_delivery == Delivery::Replace) {
            if (PublishOver(m_folder, Handle(), m_draftName, m_target.name, m_target.status)) {
                return true;
            }
            if (GetLastError() != kErrorAccessDenied || !MayGoInPlace(m_target)) {
                return false;
            }
        }
        const std::unique_ptr<LocalFile> target = OpenEarlier(m_target);
        const int64_t size = Size();
        return target && size >= 0 && WriteInPlace(*this, size, {m_folder, true}, *target);
    }

private:
    // A draft with a name keeps its private mode until the name is its own, and gets the mode of a new file
    // only then; that mode is learnt before, so that a failure leaves no file behind.
    bool PublishNewFile() {
        const bool named = !m_draftName.empty();
        const std::optional<unsigned> mode = named ? NewFileMode(m_folder, kNewFileMode) : std::nullopt;
        if (named && !mode) {
            return false;
        }
        if (!PublishNew(m_folder, Handle(), m_draftName, m_target.name)) {
            return false;
        }
        if (named && ::fchmod(Handle(), *mode) != 0) {
            const int cause = ErrorFromErrno(errno);
            if (struct stat own; ::fstat(Handle(), &own) == 0 && m_folder.Leads(m_target.name, own)) {
                m_folder.Remove(m_target.name);
            }
            SetLastError(cause);
            return false;
        }
        return true;
    }

    // The name was taken after the draft was made. A file that took it is saved over as it would have been
    // had it been there at the opening, never replaced by a draft that carries nothing of it; a link of the
    // saver's that leads nowhere makes the file that it names, in the draft's own folder.
    bool GoOverWhatTookTheName() {
        std::optional<FoundFile> now = FindFile(m_folder, m_target.name);
        if (!now) {
            return false;
        }
        const bool here = now->folder.IsSame(m_folder);
        if (!now->file) {
            if (!here || !now->throughLink) {
                SetLastError(kErrorBusy);  // gone again meanwhile, or a link to another folder
                return false;
            }
            m_target = std::move(*now);
            return true;
        }
        // A FIFO or a device that took the name is left alone, and the draft takes the place only of a file
        // of its own folder.
        if (!S_ISREG(now->status.st_mode)) {
            SetLastError(kErrorAccessDenied);
            return false;
        }
        const std::optional<Delivery> delivery =
            here && !now->throughLink ? DeliveryOver(Handle(), *now) : std::optional(Delivery::InPlace);
        if (!delivery || (*delivery == Delivery::InPlace && !MayGoInPlace(*now))) {
            return false;
        }
        m_delivery = *delivery;
        m_target = std::move(*now);
        return true;
    }

    std::string m_draftName;
    HeldFolder m_folder;  // the draft's
    FoundFile m_target;
    Delivery m_delivery;
};

// Where no draft can be put beside the earlier file, that file itself has to take the new content, which
// waits until Commit(), so that an abandoned or failed save leaves the earlier file as it was.
std::unique_ptr<File> OpenDeferredInPlace(FoundFile earlier) {
    std::shared_ptr<LocalFile> target = OpenEarlier(earlier);
    if (!target) {
        return nullptr;
    }
    auto found = std::make_shared<FoundFile>(std::move(earlier));
    return OpenSpool([target, found](LocalFile& content, int64_t size) {
        const HeldFolder temporary = HeldFolder::Open(TemporaryFolder());
        return temporary && (found->behindDescriptor || found->folder.Leads(found->name, found->status)) &&
               WriteInPlace(content, size, {temporary, false}, *target);
    });
}

}  // namespace

std::unique_ptr<File> OpenReplacement(const std::string& path) {
    std::optional<FoundFile> found = FindFile(path);
    if (!found) {
        return nullptr;
    }
    HeldFolder folder = found->folder.Duplicate();
    if (!folder) {
        return nullptr;
    }
    if (!found->file) {
        Draft draft = OpenDraft(found->folder, kNewFileMode);
        return draft.descriptor ? std::make_unique<ReplacementFile>(std::move(draft), std::move(folder),
                                                                    std::move(*found), Delivery::Create)
                                : nullptr;
    }
    if (!S_ISREG(found->status.st_mode)) {
        return OpenNotRegular(*found);
    }
    // A rename asks only the folder for permission, and would do away with a read-only file.
    if (::faccessat(found->file.Get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    // A link stays a link; the file behind it is replaced.
    Draft draft = found->behindDescriptor ? Draft{} : OpenDraft(found->folder, kNewFileMode);
    if (!draft.descriptor) {
        // A folder that takes no new names may still let its files be written.
        return (found->behindDescriptor || GetLastError() == kErrorAccessDenied) && MayGoInPlace(*found)
                   ? OpenDeferredInPlace(std::move(*found))
                   : nullptr;
    }
    const std::optional<Delivery> delivery = DeliveryOver(draft.descriptor.Get(), *found);
    return delivery ? std::make_unique<ReplacementFile>(std::move(draft), std::move(folder),
                                                        std::move(*found), *delivery)
                    : nullptr;
}

}  // namespace platform
