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

/// Finds what a save of `path` writes over. The folder part of the path is the kernel's to walk, links and
/// all. A link in the last name, and each that it leads to, is followed only where it belongs to the saver
/// or to the owner of the file that it leads to, whatever folder it lies in, since the kernel guards only
/// sticky folders and a host may save into folders that other users write; a link that leads nowhere is
/// followed, to make the file it names, only where each link on the way is the saver's. The decision is
/// made on the links as they are followed. Empty, with the last error set ("access denied" for a link
/// that is not followed, "path not found" for a missing folder), on failure. Any thread may call it.
std::optional<FoundFile> FindFile(const std::string& path);

/// The same, for the name `name` in `folder`.
std::optional<FoundFile> FindFile(const HeldFolder& folder, const std::string& name);

}  // namespace platform
