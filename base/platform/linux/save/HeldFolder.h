#pragma once

#include <string>

#include "base/platform/linux/Descriptor.h"

struct stat;

namespace platform {

/// A folder held by a descriptor of its own from the opening of a save on, so that each later step lands in
/// that folder, wherever it is moved meanwhile and whatever takes its name. A name given to it is one name
/// in it, never a path. Any thread may use it.
class HeldFolder {
public:
    HeldFolder() = default;
    explicit HeldFolder(Descriptor descriptor) : m_descriptor(std::move(descriptor)) {}

    /// The folder `path`, walked one name at a time from `/` or from the working folder. A link on the way,
    /// and each that it leads to, is followed only where it is root's, the saver's, or belongs to the owner
    /// of the folder that it finally leads to (see MayFollow()); a link of /proc to a descriptor is the
    /// kernel's to follow, and is judged the same way. `..` leads to the parent of the folder reached, as in
    /// the kernel's walk. Empty, with the last error set ("path not found" where nothing has a name, "access
    /// denied" for a link that is not followed), when it is no folder or cannot be entered.
    static HeldFolder Open(const std::string& path);

    /// The folder `path`, walked as Open() walks it, from this folder where `path` is relative.
    HeldFolder Walk(const std::string& path) const;

    int Get() const { return m_descriptor.Get(); }

    /// The same folder, held once more; empty, with the last error set, when no descriptor is left.
    HeldFolder Duplicate() const;
    explicit operator bool() const { return static_cast<bool>(m_descriptor); }

    /// True when `name` leads, itself and not through a link, to the file that `file` describes; false,
    /// with "busy" as the last error, when it leads elsewhere or nowhere.
    bool Leads(const std::string& name, const struct stat& file) const;

    /// True when `other` holds this same folder.
    bool IsSame(const HeldFolder& other) const;

    /// True when names may be added to the folder but not taken away (`chattr +a`), so that a name a draft
    /// needs for a moment would stay.
    bool OnlyGrows() const;

    /// Removes the name `name` of a file; a failure is not told, for there is nothing left to do then.
    void Remove(const std::string& name) const;

private:
    Descriptor m_descriptor;
};

/// True when `a` and `b` describe the same file.
bool IsSameFile(const struct stat& a, const struct stat& b);

}  // namespace platform
