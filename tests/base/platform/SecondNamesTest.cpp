// A file with more than one name is written where it lies, so that each name shows the new content, only
// where every user who could have given it the name that is saved could write it too. Elsewhere it may be
// another user's private file, whose second name in a folder that others write was moved to the saved name.
#include <gmock/gmock.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "SaveFixtures.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SmallDisk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::DiskKind;
using testsupport::GiveTo;
using testsupport::ReadFile;
using testsupport::RunAs;
using testsupport::SmallDisk;
using testsupport::WriteFile;

constexpr uid_t kHostUser = 4002;  // a host that runs as a user of its own
constexpr const char* kNfo = "<movie><title>The Paper Lighthouse</title></movie>";
constexpr const char* kSecret = "nobody's diary";

struct stat StatOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Runs `work` with the file rights of `user` and the group of the same number, as a host that runs as
/// that user would, in this process, so that another user may act meanwhile.
template <typename Work>
auto As(uid_t user, Work work) {
    ::setfsgid(user);
    ::setfsuid(user);
    auto result = work();
    ::setfsuid(kRoot);
    ::setfsgid(kRoot);
    return result;
}

/// A folder of mode `mode`, owned by `owner` and the group of the same number; with `acl` given to
/// setfacl -m where it is not empty.
void MakeFolder(const std::string& path, unsigned mode, uid_t owner, const std::string& acl = {}) {
    fs::create_directories(path);
    GiveTo(path, owner);
    fs::permissions(path, fs::perms{mode});
    if (!acl.empty()) {
        Succeed({"setfacl", "-m", acl, path});
    }
}

/// A file of `owner`'s, as MakeFolder() makes folders.
void MakeFile(const std::string& path, std::string_view content, unsigned mode, uid_t owner,
              const std::string& acl = {}) {
    WriteFile(path, content);
    GiveTo(path, owner);
    fs::permissions(path, fs::perms{mode});
    if (!acl.empty()) {
        Succeed({"setfacl", "-m", acl, path});
    }
}

/// What a replacement has to carry over, apart from the name and the count of names: owner, group, mode,
/// the ACL and an attribute of the user's.
std::string Carried(const std::string& path) {
    const struct stat status = StatOf(path);
    char attribute[64] = {};
    const ssize_t size = ::lgetxattr(path.c_str(), "user.origin", attribute, sizeof attribute);
    return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " " +
           std::to_string(status.st_mode & 07777) + " " +
           testsupport::RunCommand({"getfacl", "--numeric", "--omit-header", "--absolute-names", path})
               .output +
           (size < 0 ? std::string() : std::string(attribute, static_cast<size_t>(size)));
}

/// Nobody's private folder and file on `disk`, the file with an ACL and an attribute, and its second name
/// `secondName`, which nobody made; the file's path.
std::string WriteVictim(const SmallDisk& disk, const std::string& secondName) {
    MakeFolder(disk / "nobody's", 0700, kNobody);
    const std::string secret = disk / "nobody's/diary";
    MakeFile(secret, kSecret, 0600, kNobody, "u:4003:r");
    Succeed({"setfattr", "-n", "user.origin", "-v", "nobody", secret});
    fs::create_hard_link(secret, secondName);
    return secret;
}

/// The folders of the cases below on `disk`, each of which the other user may add names to: by its mode,
/// its group's mode, its ACL, its sticky mode (whose bit guards only the names that are there), or as its
/// owner.
void MakeSharedFolders(const SmallDisk& disk) {
    MakeFolder(disk / "open", 0777, kRoot);
    MakeFolder(disk / "group", 0775, kRoot);
    Succeed({"chgrp", std::to_string(kOtherUser), disk / "group"});
    MakeFolder(disk / "acl", 0755, kRoot, "u:4001:rwx");
    MakeFolder(disk / "sticky", 01777, kRoot);
    MakeFolder(disk / "other's", 0755, kOtherUser);
}

struct MovedName {
    const char* secondName;  // where nobody's second name lies
    const char* film;        // the name that the other user moves it to, and the host saves
};

constexpr MovedName kMovedNames[] = {
    {"open/second", "open/Film.nfo"},    {"group/second", "group/Film.nfo"}, {"acl/second", "acl/Film.nfo"},
    {"open/second", "other's/Film.nfo"}, {"open/second", "sticky/Film.nfo"},
};

bool MoveAsOtherUser(const std::string& from, const std::string& to) {
    return RunAs(kOtherUser, [&] { return std::rename(from.c_str(), to.c_str()) == 0; });
}

TEST(SecondNames, ASecondNameThatAnotherUserMovedGetsANewFileAndTheFileKeepsItsContent) {
    REQUIRE_ROOT("loop-device disks, and files of other users");
    for (const DiskKind kind : {DiskKind::Tmpfs, DiskKind::Ext4}) {
        // Before the save, or while its content comes.
        for (const bool whileItComes : {false, true}) {
            for (const auto& [secondName, film] : kMovedNames) {
                SCOPED_TRACE(std::string(NameOf(kind)) + ", " + secondName + " to " + film +
                             (whileItComes ? ", while the content comes" : ""));
                const SmallDisk disk(kind);
                MakeSharedFolders(disk);
                const std::string secret = WriteVictim(disk, disk / secondName);
                const std::string carried = Carried(secret);
                const struct stat earlier = StatOf(secret);
                if (!whileItComes) {
                    ASSERT_TRUE(MoveAsOtherUser(disk / secondName, disk / film));
                }
                const auto file = OpenFile(disk / film, OpenMode::Replace);
                ASSERT_TRUE(file && file->WriteAll(kNfo));
                if (whileItComes) {
                    ASSERT_TRUE(MoveAsOtherUser(disk / secondName, disk / film));
                }
                EXPECT_TRUE(file->Commit());
                EXPECT_EQ(ReadFile(disk / film), kNfo);
                EXPECT_EQ(ReadFile(secret), kSecret);
                EXPECT_EQ(StatOf(secret).st_ino, earlier.st_ino);
                EXPECT_EQ(StatOf(secret).st_nlink, 1U);
                EXPECT_EQ(Carried(secret), carried);
                EXPECT_EQ(Carried(disk / film), carried);
                EXPECT_THAT(DraftsIn(fs::path(disk / film).parent_path()), testing::IsEmpty());
            }
        }
    }
}

/// A file with a second name beside it, in a folder of its own.
struct TwoNames {
    const char* what;
    unsigned folderMode;
    uid_t folderOwner;
    gid_t folderGroup;
    const char* folderAcl;
    unsigned fileMode;
    uid_t fileOwner;
    const char* fileAcl;
    uid_t saver;
    bool whereItLies;  // or replaced
};

TEST(SecondNames, AFileIsWrittenWhereItLiesOnlyWhereEachWhoCouldNameItCouldWriteIt) {
    REQUIRE_ROOT("a loop-device disk, and files of other users");
    const TwoNames cases[] = {
        {"root's own, in root's folder", 0755, kRoot, kRoot, "", 0600, kRoot, "", kRoot, true},
        {"nobody's, in nobody's folder", 0755, kNobody, kNobody, "", 0600, kNobody, "", kRoot, true},
        {"anyone's to write, in a folder anyone writes", 0777, kRoot, kRoot, "", 0666, kNobody, "", kRoot,
         true},
        {"the group's to write, in the group's folder", 0775, kRoot, kOtherUser, "", 0664, kOtherUser, "",
         kRoot, true},
        {"the other user's to write by its ACL, in a folder it writes by one", 0755, kRoot, kRoot,
         "u:4001:rwx", 0600, kNobody, "u:4001:rw", kRoot, true},
        {"the saver's own, in a folder anyone writes", 0777, kRoot, kRoot, "", 0600, kNobody, "", kNobody,
         true},
        {"root's own, in a folder anyone writes", 0777, kRoot, kRoot, "", 0600, kRoot, "", kRoot, false},
        {"nobody's, in the other user's folder", 0755, kOtherUser, kOtherUser, "", 0600, kNobody, "", kRoot,
         false},
        {"the group's to write, in its owner's folder that another group writes", 0775, kOtherUser, kNobody,
         "", 0664, kOtherUser, "", kRoot, false},
        {"the other user's to read by its ACL, in a folder it writes by one", 0755, kRoot, kRoot,
         "u:4001:rwx", 0600, kNobody, "u:4001:r", kRoot, false},
        {"the other user's to write by its ACL but for the mask, in a folder it writes by one", 0755, kRoot,
         kRoot, "u:4001:rwx", 0600, kNobody, "u:4001:rw,m::r", kRoot, false},
        {"anyone's to write but a group's, in a folder anyone writes", 0777, kRoot, kRoot, "", 0646, kNobody,
         "", kRoot, false},
        {"a group's to write, in a folder a group of its ACL writes", 0755, kRoot, kRoot, "g:4001:rwx", 0664,
         kOtherUser, "", kRoot, true},
        {"a group's to write, in a folder another group of its ACL writes", 0755, kRoot, kRoot, "g:4003:rwx",
         0664, kOtherUser, "", kRoot, false},
    };
    const SmallDisk disk(DiskKind::Ext4);
    for (const TwoNames& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string folder = disk / "media";
        fs::remove_all(folder);
        MakeFolder(folder, test.folderMode, test.folderOwner, test.folderAcl);
        Succeed({"chgrp", std::to_string(test.folderGroup), folder});
        MakeFile(folder + "/Film.nfo", "earlier", test.fileMode, test.fileOwner, test.fileAcl);
        fs::create_hard_link(folder + "/Film.nfo", folder + "/second");
        const struct stat earlier = StatOf(folder + "/Film.nfo");
        const std::string carried = Carried(folder + "/Film.nfo");

        EXPECT_TRUE(As(test.saver, [&] { return Save(folder + "/Film.nfo", kNfo); }));
        EXPECT_EQ(ReadFile(folder + "/Film.nfo"), kNfo);
        EXPECT_EQ(ReadFile(folder + "/second"), test.whereItLies ? kNfo : "earlier");
        EXPECT_EQ(StatOf(folder + "/Film.nfo").st_ino == earlier.st_ino, test.whereItLies);
        EXPECT_EQ(Carried(folder + "/Film.nfo"), carried);
        EXPECT_THAT(DraftsIn(folder), testing::IsEmpty());
    }
}

/// Where the host cannot put a new file in the place of nobody's file.
struct Refusal {
    const char* what;
    const char* attribute;  // for chattr, of the folder
    uid_t saver;
};

TEST(SecondNames, ASecondNameThatCanOnlyBeWrittenWhereItLiesIsRefusedAndLeftAsItWas) {
    REQUIRE_ROOT("a loop-device disk, and files of other users");
    const Refusal cases[] = {
        {"a folder that takes no new names", "+i", kRoot},
        {"a folder that only grows", "+a", kRoot},
        // The host may write nobody's file, but cannot give a new one nobody as its owner.
        {"a new file that cannot carry the file's owner", "", kHostUser},
    };
    for (const bool whileItComes : {false, true}) {
        for (const auto& [what, attribute, saver] : cases) {
            // A folder that takes no new names takes no draft either, so nothing is made while the content
            // comes.
            if (whileItComes && std::string(attribute) == "+i") {
                continue;
            }
            SCOPED_TRACE(std::string(what) + (whileItComes ? ", while the content comes" : ""));
            const SmallDisk disk(DiskKind::Ext4);
            MakeSharedFolders(disk);
            // A folder that only grows lets no name leave, so the second name comes from another.
            const std::string secret = WriteVictim(disk, disk / "acl/second");
            Succeed({"setfacl", "-m", "u:4002:rw", secret});
            const std::string carried = Carried(secret);
            const std::string film = disk / "open/Film.nfo";
            const auto lock = [&](char how) {
                if (*attribute != '\0') {
                    Succeed({"chattr", how + std::string(attribute + 1), disk / "open"});
                }
            };
            if (!whileItComes) {
                ASSERT_TRUE(MoveAsOtherUser(disk / "acl/second", film));
            }
            lock('+');
            // Refused at the opening, or, where the name was free then, at Commit().
            std::unique_ptr<File> file = As(saver, [&] { return OpenFile(film, OpenMode::Replace); });
            EXPECT_EQ(file != nullptr, whileItComes);
            bool saved = false;
            if (file) {
                ASSERT_TRUE(As(saver, [&] { return file->WriteAll(kNfo); }));
                if (whileItComes) {
                    ASSERT_TRUE(MoveAsOtherUser(disk / "acl/second", film));
                }
                saved = As(saver, [&] { return file->Commit(); });
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(GetLastError(), kErrorAccessDenied);
            file.reset();
            lock('-');
            EXPECT_EQ(ReadFile(secret), kSecret);
            EXPECT_EQ(ReadFile(film), kSecret);
            EXPECT_TRUE(IsSameFile(StatOf(secret), StatOf(film)));
            EXPECT_EQ(Carried(secret), carried);
            EXPECT_THAT(DraftsIn(disk / "open"), testing::IsEmpty());
        }
    }
}

}  // namespace
}  // namespace platform
