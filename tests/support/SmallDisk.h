#pragma once

#include <string>

#include "tests/support/Files.h"

namespace testsupport {

/// The file systems that a small disk can have. tmpfs forgives what others do not: it undoes a failed
/// allocation, ext2 has no fallocate at all, btrfs copies every block that is overwritten, and XFS each
/// block that a copy shares. A FUSE mount (bindfs, of a folder of the machine's temporary one) cannot make
/// a file without a name, as NFS and CIFS cannot either, nor exchange two names, which all the others can.
/// BtrfsDefaultLayout is btrfs as it is made for a larger disk, with block groups of its own for metadata, in
/// nodes of 16 KiB, each of which a quota counts.
enum class DiskKind { Tmpfs, Ext4, Ext2, Btrfs, BtrfsDefaultLayout, Xfs, Fuse };

/// A file system of a few KiB (tmpfs), a few MiB (ext4 and ext2), 128 MiB (btrfs, its smallest, with data
/// and metadata in the same block groups unless in its default layout) or 300 MiB (XFS, its smallest, with
/// shared blocks for copies),
/// the latter on a loop device, or a FUSE mount, mounted inside the sandbox until the end of the scope. Its
/// top folder, like that of tmpfs, lets everyone add names. Needs root; throws when it cannot be made.
class SmallDisk {
public:
    explicit SmallDisk(DiskKind kind = DiskKind::Tmpfs);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    const std::string& Path() const { return m_folder.Path(); }
    std::string operator/(const std::string& relative) const { return m_folder / relative; }

    void MakeReadOnly();

    /// Takes what room is left with the file `name`, then gives back about `leave` bytes of it. Not for
    /// FUSE, whose room is that of the machine.
    void Fill(const std::string& name = "filler", size_t leave = 0) const;

private:
    DiskKind m_kind;
    TempFolder m_image;
    TempFolder m_folder;
};

/// The name of a kind, for a test's trace.
const char* NameOf(DiskKind kind);

}  // namespace testsupport
