#pragma once

#include <cstdint>

namespace platform {

enum class Sharing {
    Shared,       ///< the range now shares the blocks of its source
    Unsupported,  ///< nothing changed: these files cannot share blocks, or not with these offsets
    Failed,       ///< the last error says why; the range may have been shared in part
};

/// Lets `length` bytes of the file behind `to`, from `toOffset`, share the blocks of `length` bytes of the
/// file behind `from`, from `fromOffset`, which takes no room for data: afterwards the two ranges read the
/// same, and writing one does not change the other. `from` must be open for reading and `to` for writing
/// (not appending); the two may be one file where the ranges do not overlap. Offsets must be multiples of
/// the file system's block size, and so must `length` unless the source range ends at its file's end; a
/// target range past the end of its file extends it. Any thread may call it.
Sharing ShareBlocks(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t length);

}  // namespace platform
