// A file with more than one name is written where it lies, so that each name shows the new content, only
// where every user who could have given it the name that is saved could write it too. Elsewhere it may be
// another user's private file, whose second name in a folder that others write was moved to the saved name.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "SaveFixtures.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "tests/support/CallSupervisor.h"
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
    MakeFolder(disk / "nobody's", fs::perms{0700}, kNobody);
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
    MakeFolder(disk / "open", fs::perms{0777}, kRoot);
    MakeFolder(disk / "group", fs::perms{0775}, kRoot);
    Succeed({"chgrp", std::to_string(kOtherUser), disk / "group"});
    MakeFolder(disk / "acl", fs::perms{0755}, kRoot, "u:4001:rwx");
    MakeFolder(disk / "sticky", fs::perms{01777}, kRoot);
    MakeFolder(disk / "other's", fs::perms{0755}, kOtherUser);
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
    bool whereItLies;                               // or replaced
    std::optional<gid_t> fileGroup = std::nullopt;  // the owner's where none is given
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
        // Only those whom neither the owner's nor the group's entry names may write the folder.
        {"anyone's to write, in a folder only others write", 0757, kRoot, kRoot, "", 0666, kNobody, "", kRoot,
         true},
        {"nobody's, in a folder only others write", 0757, kRoot, kRoot, "", 0600, kNobody, "", kRoot, false},
        {"anyone's to write but a user's whom its ACL names, in a folder only others write", 0757, kRoot,
         kRoot, "", 0666, kNobody, "u:4003:r", kRoot, false},
        {"the group's to write but a user's whom its ACL names, in the group's folder", 0775, kRoot,
         kOtherUser, "", 0664, kOtherUser, "u:4003:r", kRoot, false},
        // The host cannot give a new file another owner, and is the only one who could have named it.
        {"another's, of the host's group, in the host's folder", 0755, kHostUser, kHostUser, "", 0664,
         kOtherUser, "", kHostUser, true, kHostUser},
    };
    const SmallDisk disk(DiskKind::Ext4);
    for (const TwoNames& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string folder = disk / "media";
        fs::remove_all(folder);
        MakeFolder(folder, fs::perms{test.folderMode}, test.folderOwner, test.folderAcl);
        Succeed({"chgrp", std::to_string(test.folderGroup), folder});
        MakeFile(folder + "/Film.nfo", "earlier", test.fileMode, test.fileOwner, test.fileAcl);
        if (test.fileGroup) {
            Succeed({"chgrp", std::to_string(*test.fileGroup), folder + "/Film.nfo"});
        }
        fs::create_hard_link(folder + "/Film.nfo", folder + "/second");
        const struct stat earlier = StatOf(folder + "/Film.nfo");
        const std::string carried = Carried(folder + "/Film.nfo");

        EXPECT_TRUE(WithPermissionsOf(test.saver, [&] { return Save(folder + "/Film.nfo", kNfo); }));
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

// When the folder is locked, and when the second name takes the saved one.
enum class Moment { BeforeTheOpening, AfterTheOpening, WhileTheContentComes };

TEST(SecondNames, ASecondNameThatCanOnlyBeWrittenWhereItLiesIsRefusedAndLeftAsItWas) {
    REQUIRE_ROOT("a loop-device disk, and files of other users");
    const Refusal cases[] = {
        {"a folder that takes no new names", "+i", kRoot},
        {"a folder that only grows", "+a", kRoot},
        // The host may write nobody's file, but cannot give a new one nobody as its owner.
        {"a new file that cannot carry the file's owner", "", kHostUser},
    };
    const char* const kMomentNames[] = {"", ", locked after the opening", ", while the content comes"};
    for (const Moment moment :
         {Moment::BeforeTheOpening, Moment::AfterTheOpening, Moment::WhileTheContentComes}) {
        for (const auto& [what, attribute, saver] : cases) {
            // A folder that takes no new names takes no draft either, so nothing is made while the content
            // comes; without a lock the opening refuses.
            const bool locked = *attribute != '\0';
            if ((moment == Moment::WhileTheContentComes && std::string(attribute) == "+i") ||
                (moment == Moment::AfterTheOpening && !locked)) {
                continue;
            }
            SCOPED_TRACE(std::string(what) + kMomentNames[static_cast<int>(moment)]);
            const SmallDisk disk(DiskKind::Ext4);
            MakeSharedFolders(disk);
            // A folder that only grows lets no name leave, so the second name comes from another.
            const std::string secret = WriteVictim(disk, disk / "acl/second");
            Succeed({"setfacl", "-m", "u:4002:rw", secret});
            const std::string carried = Carried(secret);
            const std::string film = disk / "open/Film.nfo";
            const auto lock = [&](char how) {
                if (locked) {
                    Succeed({"chattr", how + std::string(attribute + 1), disk / "open"});
                }
            };
            if (moment != Moment::WhileTheContentComes) {
                ASSERT_TRUE(MoveAsOtherUser(disk / "acl/second", film));
            }
            if (moment != Moment::AfterTheOpening) {
                lock('+');
            }
            // Refused at the opening, or, where the folder took names then, at Commit().
            std::unique_ptr<File> file =
                WithPermissionsOf(saver, [&] { return OpenFile(film, OpenMode::Replace); });
            EXPECT_EQ(file != nullptr, moment != Moment::BeforeTheOpening);
            bool saved = false;
            if (file) {
                ASSERT_TRUE(WithPermissionsOf(saver, [&] { return file->WriteAll(kNfo); }));
                if (moment == Moment::WhileTheContentComes) {
                    ASSERT_TRUE(MoveAsOtherUser(disk / "acl/second", film));
                } else {
                    lock('+');
                }
                saved = WithPermissionsOf(saver, [&] { return file->Commit(); });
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

TEST(SecondNames, ALinkOfTheSaversThatTakesAFreeNameLeadsToNoSecondNameThatItMayNotWrite) {
    REQUIRE_ROOT("a loop-device disk, and files of other users");
    const SmallDisk disk(DiskKind::Ext4);
    MakeFolder(disk / "open", fs::perms{0777});
    const std::string secret = WriteVictim(disk, disk / "open/second");
    const std::string carried = Carried(secret);
    const auto file = OpenFile(disk / "open/Film.nfo", OpenMode::Replace);
    ASSERT_TRUE(file && file->WriteAll(kNfo));
    fs::create_symlink("second", disk / "open/Film.nfo");
    EXPECT_FALSE(file->Commit());
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_EQ(ReadFile(secret), kSecret);
    EXPECT_EQ(Carried(secret), carried);
    EXPECT_THAT(DraftsIn(disk / "open"), testing::IsEmpty());
}

TEST(SecondNames, RightsThatCannotBeReadLetNoSecondNameBeWrittenWhereItLies) {
    REQUIRE_ROOT("unmounting /proc, a loop-device disk, and files of other users");
    const SmallDisk disk(DiskKind::Ext4);
    MakeFolder(disk / "open", fs::perms{0777});
    // Its mode lets anyone write it; its ACL, which cannot be read without /proc, does not.
    const std::string secret = WriteVictim(disk, disk / "open/Film.nfo");
    fs::permissions(secret, fs::perms{0666});
    // A mount namespace of its own keeps /proc for the rest of the test.
    EXPECT_EXIT(
        {
            const bool unshared = ::unshare(CLONE_NEWNS) == 0;
            // The sandbox's /proc lies over another.
            while (unshared && ::umount2("/proc", MNT_DETACH) == 0) {
            }
            const bool hidden = unshared && !fs::exists("/proc/self");
            std::_Exit(hidden && Save(disk / "open/Film.nfo", kNfo) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(disk / "open/Film.nfo"), kNfo);
    EXPECT_EQ(ReadFile(secret), kSecret);
}

/// What a save of SaveActingAt() gave, and which of the acts came.
struct ActedSave {
    std::optional<bool> saved;  ///< nothing where the calls of a thread cannot be supervised here
    int error = 0;              ///< the save's last error
    bool counted = false;       ///< whether the act at the count came and succeeded
};

/// Saves kNfo to `path` as a host would, on a thread whose calls wait for this thread, which runs
/// `atTheCount` as the walk reads the count of names of the file it opened, and `atTheLook` as Commit() first
/// looks what the saved name leads to, each once and before the call.
ActedSave SaveActingAt(const std::string& path, const std::function<bool()>& atTheCount,
                       const std::function<bool()>& atTheLook) {
    const std::string name = fs::path(path).filename();
    ActedSave acted;
    bool committing = false;  // from the flush of the draft on
    std::optional<bool> counted;
    std::optional<bool> looked;
    const auto answer = [&](const seccomp_notif& call) {
        const long number = static_cast<long>(call.data.nr);
        if (number == SYS_statx && (call.data.args[2] & AT_STATX_FORCE_SYNC) != 0 && !counted) {
            counted = atTheCount();
        } else if (number == SYS_fsync) {
            committing = true;
        } else if (number == SYS_newfstatat && committing && !looked &&
                   testsupport::CallText(call, 1) == name) {
            looked = atTheLook();
        }
        return testsupport::kLetTheCallRun;
    };
    acted.saved = testsupport::RunSupervised(
        {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_statx, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 1, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_newfstatat, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        },
        answer, [&] {
            const bool saved = Save(path, kNfo);
            acted.error = GetLastError();
            return saved;
        });
    acted.counted = counted.value_or(false);
    return acted;
}

// The other user exchanges the names of nobody's file and a file of its own that anyone may write just after
// the walk opened nobody's, ready to exchange them back should Commit() look what the name leads to: the
// rights that decide are those of the file opened, so the save ends where the name leads elsewhere.
TEST(SecondNames, TheRightsOfTheFileFoundAreReadNotThoseOfWhatHasItsNameMeanwhile) {
    REQUIRE_ROOT("a loop-device disk, and files of other users");
    const SmallDisk disk(DiskKind::Ext4);
    MakeSharedFolders(disk);
    const std::string film = disk / "open/Film.nfo";
    const std::string secret = WriteVictim(disk, film);
    const std::string own = disk / "open/Own.nfo";
    MakeFile(own, "the other user's", 0666, kOtherUser);
    const auto exchange = [&] { return RunAs(kOtherUser, [&] { return Exchange(film, own); }); };
    const ActedSave save = SaveActingAt(film, exchange, exchange);
    ASSERT_TRUE(save.saved.has_value()) << "cannot supervise the calls of a thread here";
    EXPECT_TRUE(save.counted);
    EXPECT_FALSE(*save.saved);
    EXPECT_EQ(save.error, kErrorBusy);
    EXPECT_EQ(ReadFile(secret), kSecret);
    EXPECT_EQ(ReadFile(film), "the other user's");
    EXPECT_THAT(DraftsIn(disk / "open"), testing::IsEmpty());
}

// Without the kernel's guard the other user may give root's file a name in a folder it writes. It takes that
// name away, for a file of its own, as the walk reads the count of root's file, ready to give it back should
// Commit() look what the name leads to: the save ends where the name leads elsewhere, and root's file stays
// as it was.
TEST(SecondNames, ANameThatComesAndGoesNeverLetsACountOfOneWriteWhereTheFileLies) {
    REQUIRE_ROOT("a setting of the kernel, a loop-device disk, and files of other users");
    const KernelSetting guard("fs/protected_hardlinks", "0");
    ASSERT_TRUE(guard.IsSet()) << "cannot set fs.protected_hardlinks here";
    const SmallDisk disk(DiskKind::Ext4);
    MakeSharedFolders(disk);
    MakeFolder(disk / "root's", fs::perms{0755});
    const std::string roots = disk / "root's/settings";
    MakeFile(roots, "root's", 0644, kRoot);
    const std::string carried = Carried(roots);
    const std::string own = disk / "other's/own.nfo";
    MakeFile(own, "the other user's", 0644, kOtherUser);
    const std::string film = disk / "open/Film.nfo";
    const auto giveRootsTheName = [&] {
        const std::string moment = disk / "open/moment";
        return RunAs(kOtherUser, [&] {
            return ::link(roots.c_str(), moment.c_str()) == 0 &&
                   std::rename(moment.c_str(), film.c_str()) == 0;
        });
    };
    ASSERT_TRUE(giveRootsTheName());
    const ActedSave save = SaveActingAt(
        film, [&] { return MoveAsOtherUser(own, film); }, giveRootsTheName);
    ASSERT_TRUE(save.saved.has_value()) << "cannot supervise the calls of a thread here";
    EXPECT_TRUE(save.counted);
    EXPECT_FALSE(*save.saved);
    EXPECT_EQ(save.error, kErrorBusy);
    EXPECT_EQ(ReadFile(roots), "root's");
    EXPECT_EQ(Carried(roots), carried);
    EXPECT_EQ(ReadFile(film), "the other user's");
    EXPECT_THAT(DraftsIn(disk / "open"), testing::IsEmpty());
}

// A file with one name in a folder that only grows cannot be replaced, and its count of names says nothing of
// who gave it that name: it is written where it lies where nobody else could have named it, and left as it
// was elsewhere.
TEST(SecondNames, AFileWithOneNameInAFolderThatOnlyGrowsIsWrittenWhereItLiesOnlyWhereNoOtherCouldNameIt) {
    REQUIRE_ROOT("a loop-device disk, and a folder that only grows");
    const struct {
        const char* folder;
        unsigned mode;
        bool written;
    } cases[] = {{"root's", 0755, true}, {"open", 0777, false}};
    const SmallDisk disk(DiskKind::Ext4);
    for (const auto& [name, mode, written] : cases) {
        SCOPED_TRACE(name);
        const std::string folder = disk / name;
        MakeFolder(folder, fs::perms{mode});
        const std::string path = folder + "/Film.nfo";
        MakeFile(path, "earlier", 0644, kRoot);
        const struct stat earlier = StatOf(path);
        const std::string carried = Carried(path);
        Succeed({"chattr", "+a", folder});
        EXPECT_EQ(Save(path, kNfo), written);
        if (!written) {
            EXPECT_EQ(GetLastError(), kErrorAccessDenied);
        }
        EXPECT_EQ(ReadFile(path), written ? kNfo : "earlier");
        EXPECT_TRUE(IsSameFile(StatOf(path), earlier));
        EXPECT_EQ(Carried(path), carried);
        EXPECT_THAT(DraftsIn(folder), testing::IsEmpty());
    }
}

}  // namespace
}  // namespace platform
