#include "base/platform/Drives.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "base/platform/Files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Mount {
    std::string source;
    std::string point;
    std::string type;
};

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), text) != choices.end();
}

/// Undoes escapes of four characters: `prefix` and then digits, as in "\040" or "\x20".
std::string Unescape(std::string text, std::string_view prefix, int base) {
    constexpr size_t kLength = 4;
    for (size_t at = text.find(prefix); at < text.size() && at + kLength <= text.size();
         at = text.find(prefix, at + 1)) {
        const char* end = text.data() + at + kLength;
        unsigned char byte = 0;
        if (std::from_chars(text.data() + at + prefix.size(), end, byte, base).ptr == end) {
            text.replace(at, kLength, 1, static_cast<char>(byte));
        }
    }
    return text;
}

std::vector<fs::path> Children(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> children(fs::directory_iterator(folder, error), {});
    std::sort(children.begin(), children.end());
    return children;
}

fs::path Resolved(const fs::path& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved;
}

/// The mount table, sysfs and udev's links under one root.
class DriveFinder {
public:
    explicit DriveFinder(fs::path systemRoot) : m_root(std::move(systemRoot)) {
        for (const fs::path& link : Children(m_root / "dev/disk/by-label")) {
            m_labels[Resolved(link).filename()] = Unescape(link.filename(), "\\x", 16);
        }
    }

    std::vector<Drive> Find() {
        std::vector<Drive> drives;
        for (const Mount& mount : ReadMounts()) {
            if (auto drive = DescribeMount(mount)) {
                drives.push_back(std::move(*drive));
            }
        }
        for (const fs::path& link : Children(m_root / "sys/block")) {
            const std::string device = "/dev/" + link.filename().string();
            Drive drive{.root = device, .device = device};
            DescribeDisk(Resolved(link), drive);
            if (drive.type != DriveType::Fixed && !m_mountedDisks.contains(Resolved(link))) {
                drives.push_back(std::move(drive));
            }
        }
        return drives;
    }

private:
    fs::path Under(const std::string& path) const { return m_root / fs::path(path).relative_path(); }

    std::vector<Mount> ReadMounts() const {
        std::istringstream table(ReadWholeFile(m_root / "proc/self/mounts").value_or(""));
        std::vector<Mount> mounts;
        for (std::string line; std::getline(table, line);) {
            Mount mount;
            std::istringstream(line) >> mount.source >> mount.point >> mount.type;
            mounts.push_back({Unescape(mount.source, "\\", 8), Unescape(mount.point, "\\", 8), mount.type});
        }
        return mounts;
    }

    std::optional<Drive> DescribeMount(const Mount& mount) {
        Drive drive{.root = mount.point, .device = mount.source, .ready = true};
        if (IsOneOf(mount.type, {"nfs", "nfs4", "cifs", "smb3", "9p", "afs", "ceph", "fuse.glusterfs",
                                 "fuse.rclone", "fuse.sshfs"})) {
            drive.type = DriveType::Remote;
            return drive;
        }
        // The root is a drive whatever it is made of. Other read-only images are installed programs.
        const bool isRoot = mount.point == "/";
        if (!isRoot && IsOneOf(mount.type, {"tmpfs", "ramfs"})) {
            drive.type = DriveType::RamDisk;
        } else if (mount.source.starts_with("/dev/") && (isRoot || mount.type != "squashfs")) {
            DescribeBlockDevice(drive);
        } else if (!isRoot && !IsOneOf(mount.type, {"zfs", "virtiofs", "fuse.mergerfs"})) {
            return std::nullopt;
        }

        std::error_code error;
        drive.ready = fs::is_directory(Under(mount.point), error);
        // Containers mount single files, such as /etc/hosts.
        return drive.ready || error ? std::optional(drive) : std::nullopt;
    }

    void DescribeBlockDevice(Drive& drive) {
        const std::string name = Resolved(Under(drive.device)).filename();
        drive.volumeName = m_labels[name];
        const fs::path block = Resolved(m_root / "sys/class/block" / name);
        const fs::path disk = StatPath(block / "partition") ? block.parent_path() : block;
        m_mountedDisks.insert(disk);
        DescribeDisk(disk, drive);
    }

    /// `disk` is the folder in sysfs, whose path names the buses that lead to it.
    void DescribeDisk(const fs::path& disk, Drive& drive) const {
        drive.onUsb = disk.lexically_relative(m_root).string().find("/usb") != std::string::npos;
        if (disk.filename().string().starts_with("sr")) {
            drive.type = DriveType::Optical;
        } else if (ReadWholeFile(disk / "removable") == "1\n") {
            drive.type = DriveType::Removable;
        }
    }

    fs::path m_root;
    std::map<std::string, std::string> m_labels;  ///< by device name
    std::set<fs::path> m_mountedDisks;
};

}  // namespace

std::vector<Drive> ListDrives(const std::string& systemRoot) {
    return DriveFinder(Resolved(systemRoot)).Find();
}

}  // namespace platform
