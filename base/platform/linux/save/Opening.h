#pragma once

#include <memory>

#include "base/platform/linux/LocalFile.h"
#include "base/platform/linux/save/FoundFile.h"

namespace platform {

/// The earlier file of a save that writes over it, opened through the descriptor found at the opening, once
/// its name still leads there: for reading too where that is allowed, so that its blocks can be shared.
/// Without /proc the name is opened, and has to lead to the same file. Null, with the last error set
/// ("busy" where the name leads elsewhere now), on failure. Any thread may call it.
std::unique_ptr<LocalFile> OpenEarlier(const FoundFile& earlier);

/// A FIFO or a device that a save found, which cannot wait for the content, nor be renamed over, opened
/// for writing: the file found itself, through the descriptor from the walk, so that nothing is ever made
/// in its place where its name has gone meanwhile; without /proc by its name, which has to lead to it.
/// In a sticky folder it is opened only where the kernel would let an opening that may create it open it
/// ("access denied" otherwise). A FIFO without a reader fails at once ("not ready"). A disk or a folder is
/// never written ("access denied"). Null, with the last error set, on failure. Any thread may call it.
std::unique_ptr<File> OpenNotRegular(const FoundFile& found);

/// The file that `found` holds (which must not be a free name), opened with the flags of openat(2), never
/// O_CREAT, through the descriptor from the walk, as OpenNotRegular() opens it and with the same guard of
/// sticky folders; whatever became of its name meanwhile. Null, with the last error set, on failure. Any
/// thread may call it.
std::unique_ptr<LocalFile> OpenFound(const FoundFile& found, int flags);

}  // namespace platform
