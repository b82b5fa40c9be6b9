#pragma once

#include <optional>
#include <string>

#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/save/HeldFolder.h"

struct stat;

namespace platform {

/// The mode of a draft with a name while it is written.
constexpr unsigned kNamedDraftMode = 0600;

/// A file written beside another before it takes that one's place.
struct Draft {
    Descriptor descriptor;
    /// Empty while the draft has no name, so that nothing of it outlives the process however it ends.
    /// Where the file system cannot make a file without a name, a hidden name in the draft's folder, which
    /// the owner of the draft removes unless the draft was published.
    std::string name;
};

/// A draft in `folder`, readable and writable, with the permissions `mode` less the umask; `descriptor` is
/// empty, with the last error set, when the folder takes none. A draft with a name gets 0600 instead, so
/// that no other user can open it at any moment, and takes its mode from CarryOver(), or from NewFileMode()
/// once it has its own name. Any thread may call it.
Draft OpenDraft(const HeldFolder& folder, unsigned mode);

/// A file in `folder`, readable and writable, that no name leads to, with the permissions `mode` less the
/// umask; empty, with the last error set, when the folder takes none. Where the file system cannot make a
/// file without a name, it has one only for a moment. Any thread may call it.
Descriptor OpenUnnamed(const HeldFolder& folder, unsigned mode);

/// A hidden name for a draft or a moment, which no other is likely to take.
std::string HiddenName();

/// The mode that a new file made in `folder` with the permissions `mode` gets there: less the umask, or as
/// the folder's default ACL says. Nothing, with the last error set, when that cannot be learnt.
std::optional<unsigned> NewFileMode(const HeldFolder& folder, unsigned mode);

/// Gives the draft behind `draft` the owner, group, mode and extended attributes (the ACL among them) of
/// the file that `earlier` describes and the descriptor `earlierFile` holds (opened with O_PATH or
/// otherwise), and takes from it what that file does not carry. False when it cannot be given all of
/// them: another user's file, a group the user is not in, an attribute that may not be read or set, or no
/// /proc to read them through. A draft that cannot be given the owner and group is given nothing else.
bool CarryOver(int draft, const struct stat& earlier, int earlierFile);

}  // namespace platform
