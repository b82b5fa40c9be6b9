#pragma once

#include <cstdint>

namespace platform {

/// Makes sure, before the first `length` bytes of the file behind `descriptor` are overwritten, that the
/// overwrite needs no room the medium lacks: its holes are allocated and its shared blocks unshared where
/// the file system can do that, and where an overwrite may still take new blocks (a file system that
/// copies on write, or one that could allocate nothing ahead) the free room must hold them with a margin.
/// Changes no byte of the file. False, with the last error set ("disk full" where the room is lacking),
/// when that cannot be made sure. Another writer may still take the room afterwards.
bool ReserveOverwrite(int descriptor, int64_t length);

/// True when the file system of `descriptor` writes an overwritten block where it lies, so that an overwrite
/// needs no room once each block of its range is allocated and the file's own; false where it copies on
/// write (btrfs) or is not known.
bool OverwritesInPlace(int descriptor);

/// Makes sure that the file system, and any quota over the file behind `descriptor`, let it take `length`
/// bytes more, and a margin for the file system's own bookkeeping, as they count them: they are allocated
/// past its end and let go again, which changes neither its length nor its bytes. True, too, where the
/// file system cannot allocate ahead, for then nothing tells; false, with the last error set ("disk full"
/// where the room is lacking), otherwise. Another writer may still take the room afterwards.
bool MakeSureOfRoom(int descriptor, int64_t length);

/// True when the file system of `descriptor` reports room for `length` bytes more of the file, with the
/// margin that its own bookkeeping takes where it copies on write; false, with "disk full" or another last
/// error, when not. What a quota allows does not show here.
bool HasRoomToWrite(int descriptor, int64_t length);

}  // namespace platform
