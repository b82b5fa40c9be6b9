/*
 * Makes a file system of the wanted kind, mounts it on a temporary folder and can fill it up.
 * tmpfs is mounted directly and FUSE shows a second temporary folder, while the other kinds are
 * formatted in an image file and mounted through a loop device. Each step throws when it fails, so
 * a constructed disk is a mounted one.
 */
#include "tests/support/SmallDisk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tests/support/Process.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

const std::string kPiece(64 * 1024, 'f');

void Require(bool condition, const std::string& what) {
    if (!condition) {
        throw std::runtime_error("small disk: cannot " + what);
    }
}

}  // namespace

// How to make one kind of disk. The command lacks its last argument, the image's path, which the
// constructor appends.
struct Format {
    const char* size;
    std::vector<std::string> command;
};

// No blocks are kept for root, so that a disk that root filled is full for everyone.
Format FormatOf(DiskKind kind) {
    switch (kind) {
        case DiskKind::Ext2:
            return {"4M", {"mkfs.ext2", "-q", "-F", "-m", "0"}};
        case DiskKind::Btrfs:
            return {"128M", {"mkfs.btrfs", "-q", "-f", "--mixed"}};
        case DiskKind::BtrfsDefaultLayout:
            return {"128M", {"mkfs.btrfs", "-q", "-f"}};
        case DiskKind::Xfs:
            return {"300M", {"mkfs.xfs", "-q", "-f", "-m", "reflink=1"}};
        // Stands for Ext4: the constructor returns for Tmpfs and Fuse before it asks for a format.
        default:
            return {"4M", {"mkfs.ext4", "-q", "-F", "-m", "0"}};
    }
}

SmallDisk::SmallDisk(DiskKind kind) : m_kind(kind) {
    if (kind == DiskKind::Tmpfs) {
        Require(::mount("tmpfs", Path().c_str(), "tmpfs", 0, "size=16k") == 0, "mount " + Path());
        return;
    }
    if (kind == DiskKind::Fuse) {
        fs::permissions(m_image.Path(), fs::perms{01777});
        // bindfs goes to the background once the mount is there, and ends with it.
        const CommandResult mounted = RunCommand({"bindfs", "-o", "allow_other", m_image.Path(), Path()});
        Require(mounted.exitCode == 0, "mount " + Path() + ": " + mounted.output);
        return;
    }
    const std::string image = m_image / "disk.img";
    Format format = FormatOf(kind);
    format.command.push_back(image);
    // Gives the image its size without writing data, so that it takes up room only as blocks are
    // used.
    Require(RunCommand({"truncate", "-s", format.size, image}).exitCode == 0, "make " + image);
    const CommandResult formatted = RunCommand(format.command);
    Require(formatted.exitCode == 0, "format " + image + ": " + formatted.output);
    const CommandResult mounted = RunCommand({"mount", "-o", "loop", image, Path()});
    Require(mounted.exitCode == 0, "mount " + image + ": " + mounted.output);
    // Must follow the mount: before it, this would change the folder underneath instead of the new
    // file system's top folder.
    fs::permissions(Path(), fs::perms{01777});
}

// Runs before the members remove their folders, so these are no longer covered by the mount.
// MNT_DETACH succeeds even while files on the disk are open.
SmallDisk::~SmallDisk() {
    // A loop device goes with the last use of its file system.
    ::umount2(Path().c_str(), MNT_DETACH);
}

void SmallDisk::MakeReadOnly() {
    // The kernel refuses this while a file on the disk is open for writing.
    Require(::mount(nullptr, Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0, "remount");
}

void SmallDisk::Fill(const std::string& name, size_t leave) const {
    Require(m_kind != DiskKind::Fuse, "fill a FUSE mount");
    if (m_kind == DiskKind::Btrfs || m_kind == DiskKind::BtrfsDefaultLayout) {
        // A full btrfs cannot even cut a file, so the filler leaves the room from the start.
        ::sync();
        struct statvfs room;
        Require(::statvfs(Path().c_str(), &room) == 0, "measure " + Path());
        const size_t available = room.f_bavail * room.f_frsize;
        std::ofstream file(m_folder / name, std::ios::binary);
        // The comparison keeps the unsigned subtraction from wrapping when less than `leave` is
        // available. With 4,096,000 bytes available and 96,000 to leave, 61 full pieces and one of
        // 2,304 bytes are written.
        for (size_t rest = available > leave ? available - leave : 0; rest > 0;) {
            const size_t piece = std::min(rest, kPiece.size());
            Require(static_cast<bool>(file.write(kPiece.data(), static_cast<std::streamsize>(piece))),
                    "fill " + Path());
            rest -= piece;
        }
        Require(static_cast<bool>(file.flush()), "fill " + Path());
        ::sync();
        return;
    }
    const std::string block(4096, 'f');
    {
        std::ofstream file(m_folder / name, std::ios::binary);
        // The flush hands each block to the kernel at once, so the loop ends at the first write
        // that finds no room. Here that failure is the goal, whereas for btrfs above it is an
        // error.
        while (file << block << std::flush) {
        }
    }
    const auto size = fs::file_size(m_folder / name);
    // The file was closed by the end of the block, so its size is final. A filler of 16,384 bytes
    // with `leave` 4,096 is cut to 12,288; a smaller one than `leave` becomes empty.
    fs::resize_file(m_folder / name, size > leave ? size - leave : 0);
}

const char* NameOf(DiskKind kind) {
    switch (kind) {
        case DiskKind::Tmpfs:
            return "tmpfs";
        case DiskKind::Ext4:
            return "ext4";
        case DiskKind::Ext2:
            return "ext2";
        case DiskKind::Btrfs:
            return "btrfs";
        case DiskKind::BtrfsDefaultLayout:
            return "btrfs in its default layout";
        case DiskKind::Xfs:
            return "XFS";
        case DiskKind::Fuse:
            return "FUSE";
    }
    return "?";
}

}  // namespace testsupport
