#include "base/platform/linux/save/InPlace.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "base/platform/LastError.h"
#include "base/platform/linux/save/Draft.h"
#include "base/platform/linux/save/Room.h"
#include "base/platform/linux/save/SharedBlocks.h"

namespace platform {
namespace {

constexpr unsigned kCopyMode = 0600;  // it holds the earlier content, which is not everyone's to read

// Writes `size` bytes of `content` over `target`, whose blocks are overwritten where they lie. The part past
// the earlier end goes first and is flushed, and the overwrite waits until the room it may need is sure:
// should either fail, cutting the file back to its earlier length leaves it as it was. Nothing is read from
// the target, which may be a file that can only be written.
bool Overwrite(File& content, int64_t size, LocalFile& target, int64_t earlier) {
    const int64_t overwritten = std::min(size, earlier);
    const bool extended = size <= earlier || (content.Seek(earlier, SEEK_SET) == earlier &&
                                              target.Seek(earlier, SEEK_SET) == earlier &&
                                              CopyBytes(content, target, size - earlier) && target.Flush());
    if (!extended || !ReserveOverwrite(target.Handle(), overwritten)) {
        // A file that could not be cut back is longer than it was: that, not the failure before, is told.
        const uint32_t cause = GetLastError();
        if (size <= earlier || target.Truncate(earlier)) {
            SetLastError(cause);
        }
        return false;
    }
    return content.Seek(0, SEEK_SET) == 0 && target.Seek(0, SEEK_SET) == 0 &&
           CopyBytes(content, target, overwritten) && (size >= earlier || target.Truncate(size)) &&
           target.Flush();
}

// On a file system that copies on write, such as btrfs, an overwritten block takes a new one, which a quota
// that the free room does not show can refuse part way, and so can each step that would undo it. There the
// file takes the content's own blocks instead, which costs no room for data where the content lies beside
// it, in two steps: it is cut to nothing, then shares the content's blocks. A copy of its earlier blocks
// waits in a file without a name meanwhile, and a failure shares them back in the same two steps. Where the
// content lies elsewhere, the room that it adds, as the quota counts it, is made sure of before the first;
// beside the file the quota counts it already, and the steps' own metadata has not been seen to stop them
// part way. Nothing, and no change, where the file cannot share its blocks with the copy or the content.
std::optional<bool> ShareInPlace(LocalFile& content, int64_t size, const ContentPlace& place,
                                 LocalFile& target, int64_t earlier) {
    Descriptor unnamed = OpenUnnamed(place.folder, kCopyMode);
    if (!unnamed) {
        return std::nullopt;
    }
    LocalFile copy(std::move(unnamed));
    // A range of a length that is no whole number of blocks may only end where its file ends.
    const Sharing kept = ShareBlocks(target.Handle(), 0, copy.Handle(), 0, earlier);
    if (kept == Sharing::Unsupported) {
        return std::nullopt;
    }
    if (kept == Sharing::Failed || (!place.beside && !MakeSureOfRoom(target.Handle(), size))) {
        return false;
    }
    // Only where every step of the undo succeeds is the file as it was; otherwise it may be damaged, and the
    // cause told is that of the step that failed, not that of the failure before.
    const auto undo = [&] {
        const uint32_t cause = GetLastError();
        if (target.Truncate(0) &&
            ShareBlocks(copy.Handle(), 0, target.Handle(), 0, earlier) == Sharing::Shared && target.Flush()) {
            SetLastError(cause);
        }
        return false;
    };
    if (!target.Truncate(0)) {
        return undo();
    }
    const Sharing laid = ShareBlocks(content.Handle(), 0, target.Handle(), 0, size);
    if (laid == Sharing::Unsupported && earlier == 0) {
        return std::nullopt;  // the file was empty, and nothing has changed
    }
    return laid == Sharing::Shared && target.Flush() ? true : undo();
}

}  // namespace

bool WriteInPlace(LocalFile& content, int64_t size, const ContentPlace& place, LocalFile& target) {
    const int64_t earlier = target.Size();
    if (earlier < 0) {
        return false;
    }
    if (OverwritesInPlace(target.Handle())) {
        return Overwrite(content, size, target, earlier);
    }
    if (const std::optional<bool> shared = ShareInPlace(content, size, place, target, earlier)) {
        return *shared;
    }
    return MakeSureOfRoom(target.Handle(), size) && Overwrite(content, size, target, earlier);
}

}  // namespace platform
