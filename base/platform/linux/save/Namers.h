#pragma once

#include <sys/types.h>

#include "base/platform/linux/save/FoundFile.h"

namespace platform {

/// True where a save may write the file that `found` describes where it lies, so that each of its names
/// shows the new content: one reached through a descriptor of the process, the saver's own where the saver
/// is not root, and one that every user who could have given it its name in `found.folder` could write too,
/// the saver counted as one who may. Those are the folder's owner, who may change its mode, and each user
/// and group whom the folder's mode or ACL lets write it. The count of names decides nothing: one read
/// while another user had taken the saved name away, to give it back before the writing, says one name of
/// a file that has two. A sticky folder counts as any other: its bit
/// guards only the names that are there, and another user may still move in a file under a free name.
/// The folder and the file are read through the descriptors of `found`, never by name. Where anything of
/// them cannot be read or understood, or the answer depends on the groups of a user, false. Any thread may
/// call it.
bool MayWriteWhereItLies(const FoundFile& found);

}  // namespace platform
