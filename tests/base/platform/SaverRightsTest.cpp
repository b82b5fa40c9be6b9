// A host that runs as root saves into folders that other users may write. What it writes there has to be
// what the user who set the names there could write.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>

#include "SaveFixtures.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/Paths.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SmallDisk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::DiskKind;
using testsupport::GiveTo;
using testsupport::Here;
using testsupport::ReadFile;
using testsupport::RunAs;
using testsupport::SmallDisk;
using testsupport::WriteFile;

std::string Attribute(const std::string& path, const char* name) {
    char value[64];
    const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<size_t>(size));
}

TEST(SaverRights, ALinkLeadsASaveOnlyToTheFilesOfItsOwner) {
    REQUIRE_ROOT("files and links of another user's, and a loop device");
    const LoopDevice device(Here("device.img"));
    // Folders that everyone may write, one of them sticky, and nobody's own.
    MakeFolder(Here("open"), fs::perms{0777});
    MakeFolder(Here("sticky"), fs::perms{01777});
    MakeFolder(Here("nobody's"), fs::perms{0755}, kNobody);
    MakeFolder(Here("private"), fs::perms{0700});
    const struct {
        const char* link;
        uid_t owner;
        std::string target;
        bool followed;
    } cases[] = {
        {"open/Film.nfo", kNobody, Here("private/root's.nfo"), false},
        {"nobody's/Film.nfo", kNobody, Here("private/root's.nfo"), false},
        {"sticky/Film.nfo", kNobody, Here("private/root's.nfo"), false},
        {"nobody's/Disk.nfo", kNobody, device.Path(), false},
        {"open/Chain.nfo", kNobody, "root's link", false},
        {"open/Dangling.nfo", kNobody, "nobody's new.nfo", false},
        {"open/Own.nfo", kNobody, Here("nobody's/own.nfo"), true},
        {"sticky/Own.nfo", kNobody, Here("nobody's/own.nfo"), true},
        {"open/Root.nfo", kRoot, Here("private/root's.nfo"), true},
        {"open/Mixed.nfo", kRoot, "nobody's link", true},
        {"open/Relayed.nfo", kRoot, "nobody's link to root's", false},
        {"open/Made.nfo", kRoot, "made.nfo", true},
    };
    for (const auto& [link, owner, target, followed] : cases) {
        SCOPED_TRACE(std::string(link) + " -> " + target);
        WriteFile("private/root's.nfo", "root's");
        fs::permissions("private/root's.nfo", fs::perms{0600});
        WriteFileOf(kNobody, Here("nobody's/own.nfo"), "nobody's");
        fs::remove("open/root's link");
        fs::create_symlink(Here("private/root's.nfo"), "open/root's link");
        fs::remove("open/nobody's link");
        fs::create_symlink(Here("nobody's/own.nfo"), "open/nobody's link");
        GiveTo(Here("open/nobody's link"), kNobody);
        fs::remove("open/nobody's link to root's");
        fs::create_symlink(Here("private/root's.nfo"), "open/nobody's link to root's");
        GiveTo(Here("open/nobody's link to root's"), kNobody);
        fs::create_symlink(target, link);
        GiveTo(Here(link), owner);
        const std::string leadsTo = fs::weakly_canonical(Here(link));
        const std::optional<std::string> earlier =
            fs::exists(leadsTo) ? std::optional(ReadFile(leadsTo)) : std::nullopt;
        const uid_t earlierOwner = earlier ? OwnerOf(leadsTo) : kRoot;

        const bool saved = Save(link, "new");
        EXPECT_EQ(saved, followed);
        EXPECT_EQ(fs::read_symlink(link), target);
        if (followed) {
            EXPECT_EQ(ReadFile(leadsTo), "new");
            EXPECT_EQ(OwnerOf(leadsTo), earlierOwner);
        } else {
            EXPECT_EQ(GetLastError(), kErrorAccessDenied);
            // A disk's content is no text to show.
            EXPECT_TRUE((fs::exists(leadsTo) ? std::optional(ReadFile(leadsTo)) : std::nullopt) == earlier);
        }
        EXPECT_THAT(DraftsIn(fs::path(leadsTo).parent_path()), testing::IsEmpty());
        fs::remove(link);
    }
    EXPECT_EQ(fs::status("private/root's.nfo").permissions(), fs::perms{0600});
    EXPECT_TRUE(device.IsBlank());
}

TEST(SaverRights, ALinkInTheFolderPartLeadsASaveOnlyToTheFoldersOfItsOwner) {
    REQUIRE_ROOT("folders and links of other users'");
    // The other user may write the media folder; nobody's folder is private, and root's only root may write.
    MakeFolder(Here("media"), fs::perms{0777}, kOtherUser);
    MakeFolder(Here("victim's"), fs::perms{0700}, kNobody);
    MakeFolder(Here("root's"), fs::perms{0755});
    MakeFolder(Here("other's"), fs::perms{0777}, kOtherUser);  // for the host of nobody's own too
    const Descriptor held(::open(Here("other's").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(held);
    const struct {
        const char* link;
        uid_t owner;
        std::string target;
        std::string path;  // that the host saves
        uid_t host;
        bool followed;
    } cases[] = {
        {"media/v", kOtherUser, Here("victim's"), "media/v/Film.nfo", kRoot, false},
        {"media/r", kOtherUser, Here("root's"), "media/r/Film.nfo", kRoot, false},
        {"media/up", kOtherUser, "o/../victim's", "media/up/Film.nfo", kRoot, false},
        {"media/Film.nfo", kRoot, "v/Film.nfo", "media/Film.nfo", kRoot, false},
        {"media/o", kOtherUser, Here("other's"), "media/o/Film.nfo", kRoot, true},
        {"media/v", kRoot, Here("victim's"), "media/v/Film.nfo", kRoot, true},
        {"media/v", kRoot, Here("victim's"), "media/v/Film.nfo", kNobody, true},
        {"media/o", kRoot, Here("other's"), "media/o/Film.nfo", kNobody, true},
        {"media/d", kRoot, DescriptorPath(held.Get()), "media/d/Film.nfo", kRoot, true},
    };
    for (const auto& [link, owner, target, path, host, followed] : cases) {
        for (const OpenMode mode : {OpenMode::Replace, OpenMode::Append}) {
            SCOPED_TRACE(testing::Message() << link << " of " << owner << " -> " << target << ", saved by "
                                            << host << (mode == OpenMode::Append ? ", appended" : ""));
            WriteFileOf(kNobody, Here("victim's/Film.nfo"), "nobody's");
            fs::remove(Here("root's/Film.nfo"));
            fs::remove(Here("other's/Film.nfo"));
            // The other user's links that the targets lead through.
            for (const auto& [name, leadsTo] :
                 {std::pair{"media/v", Here("victim's")}, {"media/o", Here("other's")}}) {
                fs::remove(name);
                fs::create_symlink(leadsTo, name);
                GiveTo(Here(name), kOtherUser);
            }
            fs::remove(link);
            fs::create_symlink(target, link);
            GiveTo(Here(link), owner);
            const std::string leadsTo = fs::weakly_canonical(Here(path));
            const bool saved = WithPermissionsOf(host, [&] {
                const auto file = OpenFile(path, mode);
                return file && file->WriteAll("new") && file->Commit();
            });
            EXPECT_EQ(saved, followed);
            if (followed) {
                EXPECT_EQ(ReadFile(leadsTo), mode == OpenMode::Append && leadsTo == Here("victim's/Film.nfo")
                                                 ? "nobody'snew"
                                                 : "new");
            } else {
                EXPECT_EQ(GetLastError(), kErrorAccessDenied);
                EXPECT_EQ(ReadFile("victim's/Film.nfo"), "nobody's");
                EXPECT_FALSE(fs::exists(fs::symlink_status(Here("root's/Film.nfo"))));
            }
            EXPECT_EQ(OwnerOf(Here("victim's/Film.nfo")), kNobody);
            EXPECT_THAT(DraftsIn(fs::path(leadsTo).parent_path()), testing::IsEmpty());
        }
    }
}

// Links of the folder part that lead to one another end the walk, as the kernel's ends, where it would
// otherwise go round for ever.
TEST(SaverRights, LinksInTheFolderPartThatGoRoundEndTheSave) {
    fs::create_directory("media");
    fs::create_symlink("b", "media/a");
    fs::create_symlink("a", "media/b");
    fs::create_symlink("self", "media/self");
    for (const char* path : {"media/a/Film.nfo", "media/self/Film.nfo"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Save(path, "new"));
        EXPECT_EQ(GetLastError(), kErrorCannotResolveName);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("media"), fs::directory_iterator()), 3);
}

// The openings that write where a file lies (a log's, a crash dump's, a copy's) judge the last name as a
// save does: a link of another user's, or a second name that another user could have given, is refused.
TEST(SaverRights, EveryOpeningThatWritesKeepsTheRulesOnLinksAndSecondNames) {
    REQUIRE_ROOT("links and files of other users'");
    MakeFolder(Here("open"), fs::perms{0777});
    MakeFolder(Here("private"), fs::perms{0700});
    MakeFolder(Here("nobody's"), fs::perms{0755}, kNobody);
    MakeFolder(Here("own"), fs::perms{0755});
    const struct {
        const char* path;
        const char* changed;  // the file that it would write
        bool existed;
        bool written;
    } cases[] = {
        {"open/root's.log", "private/root's.log", true, false},
        {"open/dangling.log", "private/made.log", false, false},
        {"open/second name.log", "nobody's/victim.log", true, false},
        {"own/root's.log", "own/root's.log", true, true},
    };
    for (const OpenMode mode : {OpenMode::Update, OpenMode::Overwrite, OpenMode::Append}) {
        for (const auto& [path, changed, existed, written] : cases) {
            SCOPED_TRACE(testing::Message() << path << ", mode " << static_cast<int>(mode));
            WriteFile("private/root's.log", "earlier");
            fs::permissions("private/root's.log", fs::perms{0600});
            fs::remove("private/made.log");
            WriteFileOf(kNobody, Here("nobody's/victim.log"), "earlier");
            fs::permissions("nobody's/victim.log", fs::perms{0600});
            WriteFile("own/root's.log", "earlier");
            for (const auto& [link, target] : {std::pair{"open/root's.log", "private/root's.log"},
                                               {"open/dangling.log", "private/made.log"}}) {
                fs::remove(link);
                fs::create_symlink(Here(target), link);
                GiveTo(Here(link), kOtherUser);
            }
            fs::remove("open/second name.log");
            fs::create_hard_link("nobody's/victim.log", "open/second name.log");

            const auto file = OpenFile(path, mode);
            EXPECT_EQ(file && file->WriteAll("new"), written);
            if (written) {
                EXPECT_NE(ReadFile(changed), "earlier");
            } else {
                EXPECT_EQ(GetLastError(), kErrorAccessDenied);
                EXPECT_EQ(fs::exists(changed), existed);
                EXPECT_EQ(existed ? ReadFile(changed) : "earlier", "earlier");
            }
        }
    }
}

// Where the name is free, the file is made only where nothing takes the name first: a second name of
// another user's file put there meanwhile is judged as any second name, never written.
TEST(SaverRights, AnOpeningThatMakesAFileWritesNoFileThatTookTheNameMeanwhile) {
    REQUIRE_ROOT("files of other users'");
    MakeFolder(Here("open"), fs::perms{0777});
    WriteFileOf(kNobody, Here("open/victim.log"), "nobody's");
    fs::permissions("open/victim.log", fs::perms{0600});
    for (const OpenMode mode : {OpenMode::Update, OpenMode::Overwrite, OpenMode::Append}) {
        SCOPED_TRACE(static_cast<int>(mode));
        fs::remove("open/new.log");
        // As another user could, where the kernel lets users link others' files.
        const auto link = [] { fs::create_hard_link("open/victim.log", "open/new.log"); };
        uint32_t error = 0;
        const std::optional<bool> written = MeddleBeforeOpening(O_CREAT, link, [&] {
            const auto file = OpenFile("open/new.log", mode);
            error = GetLastError();
            return file && file->WriteAll("new");
        });
        ASSERT_TRUE(written.has_value()) << "cannot filter the calls of a thread here";
        EXPECT_FALSE(*written);
        EXPECT_EQ(error, kErrorAccessDenied);
        EXPECT_EQ(ReadFile("open/victim.log"), "nobody's");
        EXPECT_EQ(fs::hard_link_count("open/victim.log"), 2u);
    }
}

TEST(SaverRights, ALinkThatTakesTheNameWhileTheContentComesLeadsOnlyToTheFilesOfItsOwner) {
    REQUIRE_ROOT("links of another user's");
    MakeFolder(Here("open"), fs::perms{0777});
    MakeFolder(Here("nobody's"), fs::perms{0755}, kNobody);
    WriteFile("root's.jpg", "root's");
    fs::permissions("root's.jpg", fs::perms{0600});
    WriteFileOf(kNobody, Here("nobody's/own.jpg"), "nobody's");
    const struct {
        std::string target;
        bool followed;
    } cases[] = {{Here("root's.jpg"), false}, {Here("nobody's/own.jpg"), true}};
    for (const auto& [target, followed] : cases) {
        SCOPED_TRACE(target);
        const std::string earlier = ReadFile(target);
        const auto file = OpenFile("open/wide.jpg", OpenMode::Replace);
        ASSERT_TRUE(file && file->WriteAll("first half, "));
        ASSERT_TRUE(RunAs(kNobody, [&] { return ::symlink(target.c_str(), "open/wide.jpg") == 0; }));
        ASSERT_TRUE(file->WriteAll("second half"));
        EXPECT_EQ(file->Commit(), followed);
        EXPECT_EQ(ReadFile(target), followed ? "first half, second half" : earlier);
        EXPECT_TRUE(fs::is_symlink("open/wide.jpg"));
        fs::remove("open/wide.jpg");
    }
    EXPECT_EQ(OwnerOf(Here("nobody's/own.jpg")), kNobody);
    EXPECT_EQ(fs::status("root's.jpg").permissions(), fs::perms{0600});
}

TEST(SaverRights, ANameThatLeadsElsewhereAtCommitLeavesBothFilesAsTheyWere) {
    REQUIRE_ROOT("loop-device disks, a FUSE mount, and files of other users");
    // ext4 exchanges two names in one step. The FUSE mount cannot (ext2 can), so there the name is looked
    // at just before the rename: a name changed before that look is caught, one changed between the look
    // and the rename is not.
    for (const auto& [kind, exchanges] : {std::pair{DiskKind::Ext4, true}, {DiskKind::Fuse, false}}) {
        // A second name makes the save go in place.
        for (const bool secondName : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + (secondName ? ", in place" : ""));
            const SmallDisk disk(kind);
            const std::string media = disk / "media";
            MakeFolder(media, fs::perms{0777});
            ASSERT_EQ(ExchangesNames(media), exchanges);
            WriteFileOf(kOtherUser, media + "/Film.nfo", "the other user's");
            WriteFileOf(kNobody, media + "/Victim.nfo", "nobody's");
            fs::permissions(media + "/Victim.nfo", fs::perms{0600});
            if (secondName) {
                fs::create_hard_link(media + "/Film.nfo", disk / "second name");
                fs::permissions(media + "/Film.nfo", fs::perms{0666});  // for all who may name it
            }
            auto file = OpenFile(media + "/Film.nfo", OpenMode::Replace);
            ASSERT_TRUE(file && file->WriteAll("new"));
            ASSERT_TRUE(
                RunAs(kOtherUser, [&] { return Exchange(media + "/Film.nfo", media + "/Victim.nfo"); }));
            EXPECT_FALSE(file->Commit());
            EXPECT_EQ(GetLastError(), kErrorBusy);
            file.reset();  // and with it a draft with a name
            EXPECT_EQ(ReadFile(media + "/Film.nfo"), "nobody's");
            EXPECT_EQ(OwnerOf(media + "/Film.nfo"), kNobody);
            EXPECT_EQ(ReadFile(media + "/Victim.nfo"), "the other user's");
            EXPECT_THAT(DraftsIn(media), testing::IsEmpty());
        }
    }
}

TEST(SaverRights, ASaveStaysInTheFolderThatItOpened) {
    REQUIRE_ROOT("a loop-device disk, and folders of other users");
    for (const DiskKind kind : {DiskKind::Ext4, DiskKind::Fuse}) {
        SCOPED_TRACE(NameOf(kind));
        const SmallDisk disk(kind);
        MakeTwoFolders(disk.Path());
        const auto file = OpenFile(disk / "media/Film.nfo", OpenMode::Replace);
        ASSERT_TRUE(file && file->WriteAll("new"));
        fs::rename(disk / "media", disk / "moved");
        fs::rename(disk / "nobody's", disk / "media");
        EXPECT_TRUE(file->Commit());
        EXPECT_EQ(ReadFile(disk / "moved/Film.nfo"), "new");
        EXPECT_EQ(OwnerOf(disk / "moved/Film.nfo"), kOtherUser);
        EXPECT_EQ(ReadFile(disk / "media/Film.nfo"), "nobody's");
        EXPECT_EQ(OwnerOf(disk / "media/Film.nfo"), kNobody);
        EXPECT_THAT(DraftsIn(disk / "media"), testing::IsEmpty());
        EXPECT_THAT(DraftsIn(disk / "moved"), testing::IsEmpty());
    }
}

TEST(SaverRights, ASaveCarriesNothingOfAFileWhoseNameIsExchangedWithItsOwn) {
    REQUIRE_ROOT("a loop-device disk, and files of other users");
    const SmallDisk disk(DiskKind::Ext4);
    const std::string film = disk / "media/Film.nfo";
    const std::string victim = disk / "media/Victim.nfo";
    MakeFolder(disk / "media", fs::perms{0777});
    WriteFileOf(kOtherUser, film, "the other user's");
    WriteFileOf(kNobody, victim, "nobody's");
    fs::permissions(victim, fs::perms{0600});
    ASSERT_EQ(::setxattr(victim.c_str(), "user.secret", "nobody's", 8, 0), 0);
    // Whichever name each has, nobody's file stays nobody's and private, and the other user's gets
    // nothing of it.
    const auto apart = [&] {
        std::vector<std::string> nobody;
        for (const std::string& path : {film, victim}) {
            const bool nobodys = OwnerOf(path) == kNobody;
            if (nobodys != (Attribute(path, "user.secret") == "nobody's")) {
                return false;
            }
            if (nobodys) {
                nobody.push_back(path);
            }
        }
        return nobody.size() == 1 && fs::status(nobody.front()).permissions() == fs::perms{0600};
    };
    EXPECT_TRUE(SaveWhileAnotherUserMeddles(
        film, kOtherUser, [&] { return Exchange(film, victim); }, apart));
    EXPECT_THAT(DraftsIn(disk / "media"), testing::IsEmpty());
}

TEST(SaverRights, ASaveLeavesNothingInAFolderSwappedWithTheOneThatItOpened) {
    REQUIRE_ROOT("a loop-device disk, and folders of other users");
    const SmallDisk disk(DiskKind::Ext4);
    MakeFolder(disk / "shared", fs::perms{0777});
    MakeTwoFolders(disk / "shared");
    const std::string media = disk / "shared/media";
    const std::string aside = disk / "shared/nobody's";
    // Nobody's folder gets no draft, and keeps nobody's film, whatever names the two folders have.
    const auto kept = [&] {
        for (const std::string& folder : {media, aside}) {
            if (OwnerOf(folder) == kNobody &&
                (OwnerOf(folder + "/Film.nfo") != kNobody || !DraftsIn(folder).empty())) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(SaveWhileAnotherUserMeddles(
        media + "/Film.nfo", kOtherUser, [&] { return Exchange(media, aside); }, kept));
}

TEST(SaverRights, ASaveOfAFifoCutsNoFileThatTakesItsName) {
    REQUIRE_ROOT("a loop-device disk, and files of other users");
    const SmallDisk disk(DiskKind::Ext4);
    const std::string fifo = disk / "media/Film.nfo";
    const std::string victim = disk / "media/Victim.nfo";
    MakeFolder(disk / "media", fs::perms{0777});
    ASSERT_TRUE(RunAs(kOtherUser, [&] { return ::mkfifo(fifo.c_str(), 0666) == 0; }));
    WriteFileOf(kNobody, victim, "nobody's");
    const Descriptor reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    // The saves are abandoned, which leaves a file as it was, so that nobody's file keeps its content
    // whichever of the two names it had at each opening. What went into the FIFO is taken out, so that it
    // never fills.
    const auto kept = [&] {
        ReadAway(reader.Get());
        const bool exchanged = fs::is_regular_file(fifo);
        return fs::is_fifo(exchanged ? victim : fifo) && ReadFile(exchanged ? fifo : victim) == "nobody's";
    };
    EXPECT_TRUE(SaveWhileAnotherUserMeddles(
        fifo, kOtherUser, [&] { return Exchange(fifo, victim); }, kept, SaveEnd::Abandoned));
    EXPECT_THAT(DraftsIn(disk / "media"), testing::IsEmpty());
}

TEST(SaverRights, AFifoInAStickyFolderIsWrittenOnlyWhereTheKernelLetsItBeOpenedToMakeIt) {
    REQUIRE_ROOT("a setting of the kernel, and a FIFO of another user's");
    const KernelSetting guard("fs/protected_fifos", "1");
    if (!guard.IsSet()) {
        GTEST_SKIP() << "cannot set fs.protected_fifos here";
    }
    MakeFolder(Here("sticky"), fs::perms{01777});
    ASSERT_TRUE(RunAs(kNobody, [] { return ::mkfifo("sticky/nobody's.nfo", 0666) == 0; }));
    ASSERT_EQ(::mkfifo("sticky/root's.nfo", 0666), 0);
    for (const auto& [name, written] :
         {std::pair{"sticky/nobody's.nfo", false}, {"sticky/root's.nfo", true}}) {
        SCOPED_TRACE(name);
        const Descriptor reader(::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(reader);
        EXPECT_EQ(Save(name, "new"), written);
        if (!written) {
            EXPECT_EQ(GetLastError(), kErrorAccessDenied);
        }
        char got[8] = {};
        EXPECT_EQ(::read(reader.Get(), got, sizeof got), written ? 3 : 0);
        EXPECT_EQ(fs::status(name).type(), fs::file_type::fifo);
    }
}

TEST(SaverRights, ASaveNeverOpensADisk) {
    REQUIRE_ROOT("a loop device");
    const LoopDevice device(Here("device.img"));
    // A node of the test's own for the device: the watch is on a node, and other tests' disk tools open
    // the devices under /dev.
    struct stat node;
    ASSERT_EQ(::stat(device.Path().c_str(), &node), 0);
    const std::string disk = Here("disk");
    ASSERT_EQ(::mknod(disk.c_str(), S_IFBLK | 0600, node.st_rdev), 0);
    const OpenWatch watch(disk);
    fs::create_symlink(disk, "root's link.nfo");
    for (const std::string& path : {disk, Here("root's link.nfo")}) {
        EXPECT_FALSE(Save(path, "new")) << path;
        EXPECT_EQ(GetLastError(), kErrorAccessDenied) << path;
    }
    // Nor where a link of the saver's own that leads to it takes the name while the content comes: the name
    // of a new file, of an earlier one, and of one with a second name, which is saved in place.
    WriteFile("earlier.nfo", "earlier");
    WriteFile("in place.nfo", "earlier");
    fs::create_hard_link("in place.nfo", "second name");
    const std::pair<const char*, uint32_t> cases[] = {
        {"new.nfo", kErrorAccessDenied}, {"earlier.nfo", kErrorBusy}, {"in place.nfo", kErrorBusy}};
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        const auto file = OpenFile(name, OpenMode::Replace);
        ASSERT_TRUE(file && file->WriteAll("new"));
        fs::remove(name);
        fs::create_symlink(disk, name);
        EXPECT_FALSE(file->Commit());
        EXPECT_EQ(GetLastError(), error);
    }
    EXPECT_FALSE(watch.Opened());
    EXPECT_TRUE(device.IsBlank());
    EXPECT_EQ(ReadFile("second name"), "earlier");
}

}  // namespace
}  // namespace platform
