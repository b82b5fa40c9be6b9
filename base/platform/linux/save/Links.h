#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

/// As many links as the kernel follows in one walk.
constexpr int kMostLinks = 40;

/// True where a save may follow a link of `linkOwner`'s to a file or folder of `owner`'s: the link is
/// root's, as the machine's administrator makes them for every user, the saver's, or that owner's. The
/// kernel guards links only in sticky folders, and a host may save into folders that other users write.
/// Any thread may call it.
bool MayFollow(uid_t linkOwner, uid_t owner);

/// The target of the link that `link` holds (opened with O_PATH | O_NOFOLLOW), so that what is followed is
/// the link whose owner was looked at. Empty, with the last error set, on failure.
std::optional<std::string> TargetOf(int link);

/// True for a link of /proc to a descriptor of a process, which names no path ("pipe:[...]", or a file
/// whose names are gone): only the kernel can follow it.
bool IsDescriptorLink(int link);

}  // namespace platform
