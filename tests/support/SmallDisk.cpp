#include "tests/support/SmallDisk.h"

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/Process.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

void Require(bool condition, const std::string& what) {
    if (!condition) {
        throw std::runtime_error("small disk: cannot " + what);
    }
}

}  // namespace

SmallDisk::SmallDisk(DiskKind kind) {
    if (kind == DiskKind::Tmpfs) {
        Require(::mount("tmpfs", Path().c_str(), "tmpfs", 0, "size=16k") == 0, "mount " + Path());
        return;
    }
    // No blocks are kept for root, so that a disk that root filled is full for everyone.
    const std::string image = m_image / "disk.img";
    const char* const maker = kind == DiskKind::Ext4 ? "mkfs.ext4" : "mkfs.ext2";
    Require(RunCommand({"truncate", "-s", "4M", image}).exitCode == 0, "make " + image);
    Require(RunCommand({maker, "-q", "-F", "-m", "0", image}).exitCode == 0, "format " + image);
    const CommandResult mounted = RunCommand({"mount", "-o", "loop", image, Path()});
    Require(mounted.exitCode == 0, "mount " + image + ": " + mounted.output);
    fs::permissions(Path(), fs::perms{01777});
}

SmallDisk::~SmallDisk() {
    // A loop device goes with the last use of its file system.
    ::umount2(Path().c_str(), MNT_DETACH);
}

void SmallDisk::MakeReadOnly() {
    Require(::mount(nullptr, Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0, "remount");
}

void SmallDisk::Fill(const std::string& name, size_t leave) const {
    const std::string block(4096, 'f');
    {
        std::ofstream file(m_folder / name, std::ios::binary);
        while (file << block << std::flush) {
        }
    }
    const auto size = fs::file_size(m_folder / name);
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
    }
    return "?";
}

}  // namespace testsupport
