#pragma once

#include <string>

#include "base/platform/linux/Descriptor.h"

struct stat;

namespace platform {

/// The mode of a draft with a name while it is written.
constexpr unsigned kNamedDraftMode = 0600;

/// A file written beside another before it takes that one's place.
struct Draft {
    Descriptor descriptor;
    /// Empty while the draft has no name, so that nothing of it outlives the process however it ends.
    /// Where the file system cannot make a file without a name, a hidden name in the folder, which the
    /// owner of the draft removes unless the draft was published.
    std::string name;
};

/// A draft in `folder` (with its "/" at the end), readable and writable, with the permissions `mode` less
/// the umask; `descriptor` is empty, with the last error set, when the folder takes none. A draft with a
/// name gets 0600 instead, so that no other user can open it at any moment, and takes its mode from
/// CarryOver() or GiveNewFileMode(). Any thread may call it.
Draft OpenDraft(const std::string& folder, unsigned mode);

/// A file in `folder` (with its "/" at the end), readable and writable, that no name leads to, with the
/// permissions `mode` less the umask; empty, with the last error set, when the folder takes none. Where the
/// file system cannot make a file without a name, it has one only for a moment. Any thread may call it.
Descriptor OpenUnnamed(const std::string& folder, unsigned mode);

/// Gives the draft behind `draft` the mode that a new file made in `folder` with the permissions `mode`
/// gets there: less the umask, or as the folder's default ACL says. False, with the last error set, when
/// that cannot be learnt or given.
bool GiveNewFileMode(int draft, const std::string& folder, unsigned mode);

/// True when names may be added to `folder` but not taken away (`chattr +a`), so that a name a draft needs
/// for a moment would stay.
bool OnlyGrows(const std::string& folder);

/// Gives the draft behind `draft` the owner, group, mode and extended attributes (the ACL among them) of the
/// file `earlier` describes, which `earlierPath` names, and takes from it what that file does not carry.
/// False when it cannot be given all of them: another user's file, a group the user is not in, an attribute
/// that may not be read or set. A draft that cannot be given the owner and group is given nothing else.
bool CarryOver(int draft, const struct stat& earlier, const std::string& earlierPath);

/// Puts the draft behind `draft`, of the name `name` (empty for none), in the place of `target` at once, or
/// in a new one; a draft without a name takes a new one without a rename. Unless `replace`, only a free
/// name is taken ("already exists" otherwise). False, with the last error set, when it stays where it was
/// ("access denied" or "busy" where the folder or the target refused).
bool PublishDraft(int draft, const std::string& name, const std::string& target, bool replace);

/// rename() that fails with EEXIST where `to` exists. Only where the file system knows RENAME_NOREPLACE does
/// that hold for a name that appears while the call runs. -1, with errno set, on failure.
int RenameWithoutReplacing(const char* from, const char* to);

}  // namespace platform
