#pragma once

#include <cstdint>

#include "base/platform/linux/LocalFile.h"
#include "base/platform/linux/save/HeldFolder.h"

namespace platform {

/// Where the content of a save waits until it is put over the earlier file.
struct ContentPlace {
    /// The content's folder: a copy of the earlier file's blocks may wait there meanwhile.
    const HeldFolder& folder;
    /// True for the earlier file's own folder, where a quota over that file counts the content already.
    bool beside;
};

/// Puts the first `size` bytes of `content`, all that it holds, over `target`, a regular file open for
/// writing (for reading too where its blocks may be shared), which keeps its inode and with it its owner,
/// mode, attributes and other names. True once `target` holds exactly them, flushed. False, with the last
/// error set, otherwise; `target` is then as it was, its length and its bytes, unless another writer took
/// the room meanwhile or the medium failed. Where the content waits beside it, `target` is at no moment
/// longer than the longer of the two. Any thread may call it.
bool WriteInPlace(LocalFile& content, int64_t size, const ContentPlace& place, LocalFile& target);

}  // namespace platform
