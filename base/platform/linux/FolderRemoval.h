#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

/// Removes the entry `name` of the folder that the descriptor `folder` holds, with all that it holds where it
/// is a folder, through descriptors opened from `folder` down, so that each removal lands in the folder that
/// was opened whatever is renamed meanwhile. No link is followed: a link is removed itself, even one that
/// took the place of a folder during the walk, and nothing behind it. A folder of a file system other than
/// `device` (a mount point) is neither entered nor removed, and neither is one more than a few dozen levels
/// down. True when the name is gone; false, with the last error set, when anything of it is left. Any thread
/// may call it.
bool RemoveWholeEntry(int folder, const std::string& name, dev_t device);

}  // namespace platform
