#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/save/HeldFolder.h"

namespace platform {

/// What a save found at its opening: the file it writes over, or the free name at which it makes one.
struct FoundFile {
    HeldFolder folder;      ///< where the name lies
    std::string name;       ///< the file's name in `folder`, which is no link
    Descriptor file;        ///< the file, opened with O_PATH; empty where the name is free
    struct stat status {};  ///< of `file`
    /// True where the saved name was a link, so that `name` is another.
    bool throughLink = false;
    /// True for a file reached through a link of /proc to a descriptor of the process, which leads to
    /// the file itself and not to a name of it.
    bool behindDescriptor = false;
};

/// The user whose rights the calls of this thread have, a save's among them. Any thread may call it.
uid_t Saver();

/// Finds what a save of `path` writes over. Every link on the way is followed only where MayFollow() lets
/// it: one in the folder part of the path, or of a link's target, where it is root's, the saver's, or
/// belongs to the owner of the folder that it leads to (HeldFolder::Open()); one in the last name, and each
/// that it leads to, where it is root's, the saver's, or belongs to the owner of the file that it leads to.
/// The kernel guards links only in sticky folders, and a host may save into folders that other users write.
/// A link that leads nowhere is followed, to make the file it names, only where each link on the way is
/// root's or the saver's. The decision is made on the links as they are followed. Empty, with the last error
/// set ("access denied" for a link that is not followed, "path not found" for a missing folder), on failure.
/// Any thread may call it.
std::optional<FoundFile> FindFile(const std::string& path);

/// The same, for the name `name` in `folder`.
std::optional<FoundFile> FindFile(const HeldFolder& folder, const std::string& name);

}  // namespace platform
