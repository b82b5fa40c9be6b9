#include "base/platform/linux/save/Namers.h"

#include <endian.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/platform/linux/Paths.h"

namespace platform {
namespace {

constexpr uid_t kRoot = 0;

// The access ACL as the kernel keeps it in an extended attribute: a version, then entries of a tag, the
// permissions and an id, all little-endian.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr uint32_t kAclVersion = 2;
constexpr size_t kAclHeaderSize = 4;
constexpr size_t kAclEntrySize = 8;

enum Tag : uint16_t {
    kOwnerTag = 0x01,
    kUserTag = 0x02,
    kOwningGroupTag = 0x04,
    kGroupTag = 0x08,
    kMaskTag = 0x10,
    kOtherTag = 0x20,
};
constexpr uint16_t kWriteBit = 02;
constexpr unsigned kOwnerShift = 6;
constexpr unsigned kGroupShift = 3;
constexpr mode_t kPermissionBits = 07;

struct AclEntry {
    uint16_t tag;
    uint16_t permissions;
    uint32_t id;
};

// Who may do what to one file or folder: its ACL, or the three entries that its mode stands for.
struct Access {
    std::vector<AclEntry> entries;
    struct stat status;

    // Whether `entry` lets write, the mask counted, which bounds named users and every group.
    bool Lets(const AclEntry& entry) const {
        if ((entry.permissions & kWriteBit) == 0) {
            return false;
        }
        const bool masked = entry.tag == kUserTag || entry.tag == kOwningGroupTag || entry.tag == kGroupTag;
        return !masked || std::ranges::none_of(entries, [](const AclEntry& mask) {
            return mask.tag == kMaskTag && (mask.permissions & kWriteBit) == 0;
        });
    }
};

uint16_t Little16(const char* bytes) {
    uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return le16toh(value);
}

uint32_t Little32(const char* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return le32toh(value);
}

bool IsKnownTag(uint16_t tag) {
    return tag == kOwnerTag || tag == kUserTag || tag == kOwningGroupTag || tag == kGroupTag ||
           tag == kMaskTag || tag == kOtherTag;
}

std::optional<std::vector<AclEntry>> ParseAcl(const char* bytes, size_t size) {
    if (size < kAclHeaderSize || (size - kAclHeaderSize) % kAclEntrySize != 0 ||
        Little32(bytes) != kAclVersion) {
        return std::nullopt;
    }
    std::vector<AclEntry> entries;
    for (size_t at = kAclHeaderSize; at < size; at += kAclEntrySize) {
        const AclEntry entry{Little16(bytes + at), Little16(bytes + at + 2), Little32(bytes + at + 4)};
        if (!IsKnownTag(entry.tag)) {
            return std::nullopt;
        }
        entries.push_back(entry);
    }
    return entries;
}

// Who may do what to the file or folder that `descriptor` holds (opened with O_PATH or otherwise); nothing
// where that cannot be read, or is not understood.
std::optional<Access> AccessOf(int descriptor) {
    Access access{};
    if (::fstat(descriptor, &access.status) != 0) {
        return std::nullopt;
    }
    // The calls that take a descriptor refuse one opened with O_PATH; the kernel's name of it does not.
    std::vector<char> value(XATTR_SIZE_MAX);
    const ssize_t size =
        ::getxattr(DescriptorPath(descriptor).c_str(), kAccessAcl, value.data(), value.size());
    if (size >= 0) {
        std::optional<std::vector<AclEntry>> entries = ParseAcl(value.data(), static_cast<size_t>(size));
        if (!entries) {
            return std::nullopt;
        }
        access.entries = std::move(*entries);
        return access;
    }
    if (errno != ENODATA && errno != ENOTSUP) {
        return std::nullopt;
    }
    const mode_t mode = access.status.st_mode;
    access.entries = {{kOwnerTag, static_cast<uint16_t>((mode >> kOwnerShift) & kPermissionBits), 0},
                      {kOwningGroupTag, static_cast<uint16_t>((mode >> kGroupShift) & kPermissionBits), 0},
                      {kOtherTag, static_cast<uint16_t>(mode & kPermissionBits), 0}};
    return access;
}

// Whether every user whom no entry of `file` names may write it, whatever groups the user is in: the kernel
// asks the groups the user is in, and the others' entry only where none of them has an entry.
bool UnnamedUsersWrite(const Access& file) {
    return std::ranges::all_of(file.entries, [&](const AclEntry& entry) {
        const bool asksGroupsOrOthers =
            entry.tag == kOwningGroupTag || entry.tag == kGroupTag || entry.tag == kOtherTag;
        return !asksGroupsOrOthers || file.Lets(entry);
    });
}

bool NamedUsersWrite(const Access& file) {
    return std::ranges::all_of(
        file.entries, [&](const AclEntry& entry) { return entry.tag != kUserTag || file.Lets(entry); });
}

// The saver counts as one who may: the opening lets it write only a file that it may write, whatever groups
// it is in.
bool UserWrites(const Access& file, uid_t user) {
    // The owner may change the mode.
    if (user == kRoot || user == file.status.st_uid || user == Saver()) {
        return true;
    }
    const auto named = std::ranges::find_if(
        file.entries, [&](const AclEntry& entry) { return entry.tag == kUserTag && entry.id == user; });
    return named != file.entries.end() ? file.Lets(*named) : UnnamedUsersWrite(file);
}

// Whether every member of `group` may write `file`. Which users those are is not known here, so each might
// be one whom the file's ACL names.
bool MembersWrite(const Access& file, gid_t group) {
    const bool asMembers = std::ranges::any_of(file.entries, [&](const AclEntry& entry) {
        const bool forGroup = (entry.tag == kOwningGroupTag && group == file.status.st_gid) ||
                              (entry.tag == kGroupTag && entry.id == group);
        return forGroup && file.Lets(entry);
    });
    return NamedUsersWrite(file) && (asMembers || UnnamedUsersWrite(file));
}

// Whether each user who could have added a name to `folder` could write `file`. Adding a name needs the
// search right too, which is left out: counting a user too many only costs the other names the content.
bool EveryNamerWrites(const Access& folder, const Access& file) {
    if (!UserWrites(file, folder.status.st_uid)) {
        return false;
    }
    return std::ranges::all_of(folder.entries, [&](const AclEntry& entry) {
        if (!folder.Lets(entry)) {
            return true;
        }
        switch (entry.tag) {
            case kUserTag:
                return UserWrites(file, entry.id);
            case kOwningGroupTag:
                return MembersWrite(file, folder.status.st_gid);
            case kGroupTag:
                return MembersWrite(file, entry.id);
            case kOtherTag:
                return NamedUsersWrite(file) && UnnamedUsersWrite(file);
            default:
                return true;  // the owner, counted above, and the mask
        }
    });
}

}  // namespace

bool MayWriteWhereItLies(const FoundFile& found) {
    // A user's host writes that user's files as the user may anyway; root's reaches every file, so the
    // names decide for it. The count of names does not: it may have been read while another user had taken
    // away the name that is saved, to give it back by the time the file is written.
    const uid_t saver = Saver();
    if (found.behindDescriptor || (saver != kRoot && found.status.st_uid == saver)) {
        return true;
    }
    const std::optional<Access> folder = AccessOf(found.folder.Get());
    const std::optional<Access> file = folder ? AccessOf(found.file.Get()) : std::nullopt;
    return file && EveryNamerWrites(*folder, *file);
}

}  // namespace platform
