#pragma once

#include <string>

#include "tests/support/Files.h"

namespace testsupport {

/// The file systems that a small disk can have. tmpfs forgives what others do not: it undoes a failed
/// allocation, and ext2 has no fallocate at all.
enum class DiskKind { Tmpfs, Ext4, Ext2 };

/// A file system of a few KiB (tmpfs) or MiB (ext4 and ext2, on a loop device), mounted inside the sandbox
/// until the end of the scope. Its top folder, like that of tmpfs, lets everyone add names. Needs root;
/// throws when it cannot be made.
class SmallDisk {
public:
    explicit SmallDisk(DiskKind kind = DiskKind::Tmpfs);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    const std::string& Path() const { return m_folder.Path(); }
    std::string operator/(const std::string& relative) const { return m_folder / relative; }

    void MakeReadOnly();

    /// Takes what room is left with the file `name`, then gives back about `leave` bytes of it.
    void Fill(const std::string& name = "filler", size_t leave = 0) const;

private:
    TempFolder m_image;
    TempFolder m_folder;
};

/// The name of a kind, for a test's trace.
const char* NameOf(DiskKind kind);

}  // namespace testsupport
