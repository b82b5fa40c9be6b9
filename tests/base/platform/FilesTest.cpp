/*
 * Tries the file layer on real file systems: opening, saving, renaming and listing, with the
 * errors they report. Most of it concerns OpenMode::Replace, where writes go to a draft and Commit
 * makes them the file's content. Commit either puts the draft in the earlier file's place or,
 * where that cannot be done, writes the content into the earlier file. The tests tell the two ways
 * apart by the inode, and steer toward the second with locked folders, second names and mounts.
 * Between opening and Commit they also change what the name leads to.
 */
#include "base/platform/Files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "SaveFixtures.h"
#include "base/platform/LastError.h"
#include "tests/support/CallSupervisor.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/SmallDisk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testsupport::DiskKind;
using testsupport::GiveToNobody;
using testsupport::Here;
using testsupport::ReadFile;
using testsupport::RunAsNobody;
using testsupport::RunCommand;
using testsupport::ScopedSettings;
using testsupport::SmallDisk;
using testsupport::WriteFile;
using testsupport::WriteFileInLockedFolder;

// These differ in how room can be reserved: ext2 has no extents, and so no fallocate.
constexpr DiskKind kDiskKinds[] = {DiskKind::Tmpfs, DiskKind::Ext4, DiskKind::Ext2};
constexpr size_t kMebibyte = 1 << 20;

std::vector<std::string> NamesIn(const std::string& folder) {
    // value() throws if the folder cannot be listed, so a failure is not mistaken for an empty
    // folder. The callers compare with ElementsAre and thus rely on the order of the listing.
    const std::vector<FolderEntry> entries = ListFolder(folder).value();
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

TEST(Files, OpenModesKeepEmptyOrExtendTheFile) {
    // Three bytes are written over six: Update changes the first three and keeps "456", Overwrite
    // drops the rest, and Append adds at the end.
    const std::pair<OpenMode, const char*> cases[] = {
        {OpenMode::Update, "new456"}, {OpenMode::Overwrite, "new"}, {OpenMode::Append, "123456new"}};
    for (const auto& [mode, expected] : cases) {
        WriteFile("folder/file", "123456");
        // The file object dies with this statement, so the file is closed before it is read. The
        // backslash has to work as a separator.
        EXPECT_TRUE(OpenFile("folder\\file", mode)->WriteAll("new"));
        EXPECT_EQ(ReadWholeFile("folder/file"), expected);
    }
}

TEST(Files, FailuresTellTheirCause) {
    WriteFile("folder/file");
    // The last path is 16 characters long with a NUL after the eleventh. Taken as a C string it
    // would name folder/file, which exists, so it must be refused before it gets to the system.
    const std::pair<std::string, int> cases[] = {{"folder/missing", kErrorFileNotFound},
                                                 {"missing/file", kErrorPathNotFound},
                                                 {"", kErrorPathNotFound},
                                                 {"folder", kErrorAccessDenied},
                                                 {"folder/file/", kErrorAccessDenied},
                                                 {std::string("folder/file\0.nfo", 16), kErrorInvalidName}};
    for (const auto& [path, error] : cases) {
        EXPECT_EQ(OpenFile(path, OpenMode::Read), nullptr) << path;
        EXPECT_EQ(GetLastError(), error) << path;
    }
}

TEST(Files, RenameNeverReplaces) {
    WriteFile("a", "a");
    WriteFile("b", "b");
    EXPECT_FALSE(RenameFile("a", "b"));
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
    EXPECT_EQ(ReadFile("b"), "b");
    EXPECT_TRUE(RenameFile("a", "c"));
    EXPECT_THAT(NamesIn("."), ElementsAre("b", "c"));
}

TEST(Files, ReplacementTakesEffectOnlyAtCommitAndKeepsLinkAndPermissions) {
    WriteFile("file", "old");
    fs::permissions("file", fs::perms{0600});
    fs::create_symlink("file", "link");
    const uint64_t earlier = StatPath("file")->inode;

    // The file object is destroyed here without Commit, which abandons the draft.
    EXPECT_TRUE(OpenFile("link", OpenMode::Replace)->WriteAll("abandoned"));
    EXPECT_EQ(ReadFile("file"), "old");

    // The save goes through the link but must replace its target; replacing the name it was given
    // would turn the link into a plain file.
    const auto replacement = OpenFile("link", OpenMode::Replace);
    EXPECT_TRUE(replacement->WriteAll("new") && replacement->Commit());
    EXPECT_EQ(ReadFile("file"), "new");
    // A draft that was given all the earlier file carried takes its place, rather than its content.
    EXPECT_NE(StatPath("file")->inode, earlier);
    EXPECT_EQ(fs::status("file").permissions(), fs::perms{0600});
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_THAT(NamesIn("."), ElementsAre("file", "link"));
}

TEST(Files, ReplacementWritesInPlaceWhereTheFolderTakesNoNewNamesOnlyWhenAllOfItFits) {
    REQUIRE_ROOT("loop-device disks, and writes as another user");
    const std::string larger(3 * 4096,
                             'x');  // needs more room than the earlier file holds, and than "some room"
    // Some room tempts a file system to give part of what is asked for.
    const struct {
        const char* name;
        // The bytes to leave free, or no value for a disk that is not filled at all.
        std::optional<size_t> leave;
    } rooms[] = {{"with room", std::nullopt}, {"some room", 4096}, {"full", 0}};
    for (const DiskKind kind : kDiskKinds) {
        for (const auto& [name, leave] : rooms) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + name);
            const SmallDisk disk(kind);
            const std::string path = disk / "locked/file";
            WriteFileInLockedFolder(path, "old");
            if (leave) {
                disk.Fill("filler", *leave);
            }
            const bool fits = !leave;
            // Root may create names anywhere, so an ordinary user has to try.
            EXPECT_TRUE(RunAsNobody([&] {
                // A save that is dropped before Commit must leave the earlier content, also when
                // it would have to be written in place.
                const bool abandoned = OpenFile(path, OpenMode::Replace)->WriteAll(larger);
                // WriteAll has to succeed even on the full disk, so the draft takes no room there;
                // whether the content fits is settled at Commit.
                const auto file = OpenFile(path, OpenMode::Replace);
                return abandoned && ReadWholeFile(path) == "old" && file->WriteAll(larger) &&
                       file->Seek(0, SEEK_SET) == 0 && file->WriteAll("new") &&
                       file->Size() == std::ssize(larger) && file->Commit() == fits;
            }));
            // With room the file holds "new" and the remaining 12,285 bytes; otherwise it is the
            // earlier file, untouched.
            const std::string expected = fits ? "new" + larger.substr(3) : "old";
            EXPECT_TRUE(ReadFile(path) == expected) << ReadFile(path).size() << " bytes";
            EXPECT_THAT(NamesIn(disk / "locked"), ElementsAre("file"));
        }
    }
}

TEST(Files, ReplacementWritesInPlaceWhereTheFolderTakesNoNewNamesOnlyWhileTheNameLeadsToTheFile) {
    REQUIRE_ROOT("a loop-device disk, and a save with another user's permissions");
    for (const DiskKind kind : {DiskKind::Tmpfs, DiskKind::Ext4}) {
        SCOPED_TRACE(NameOf(kind));
        const SmallDisk disk(kind);
        const std::string path = disk / "locked/a.nfo";
        const std::string other = disk / "locked/b.nfo";
        WriteFileInLockedFolder(path, "earlier");
        WriteFileInLockedFolder(other, "other");
        // Root may make names anywhere, so the save is opened with nobody's permissions.
        const auto file = WithPermissionsOf(65534, [&] { return OpenFile(path, OpenMode::Replace); });
        ASSERT_TRUE(file && file->WriteAll("new"));
        // The two files trade names, so the path now leads to the one that was not opened.
        ASSERT_TRUE(Exchange(path, other));
        // Writing by name would hit the wrong file, and writing to the opened one would change
        // what is now b.nfo. Commit does neither.
        EXPECT_FALSE(file->Commit());
        EXPECT_EQ(GetLastError(), kErrorBusy);
        EXPECT_EQ(ReadFile(path), "other");
        EXPECT_EQ(ReadFile(other), "earlier");
        EXPECT_THAT(NamesIn(disk / "locked"), ElementsAre("a.nfo", "b.nfo"));
    }
}

// Overwrite empties the file that it opened, never the one that another user gave its name a moment later.
TEST(Files, OverwriteEmptiesOnlyTheFileThatItOpened) {
    REQUIRE_ROOT("a loop-device disk");
    const std::string other(3'000, 'o');
    for (const DiskKind kind : {DiskKind::Tmpfs, DiskKind::Ext4}) {
        SCOPED_TRACE(NameOf(kind));
        const SmallDisk disk(kind);
        const std::string path = disk / "a.nfo";
        testsupport::WriteFile(path, "opened");
        testsupport::WriteFile(disk / "b.nfo", other);
        std::unique_ptr<File> file;
        // The exchange happens while OpenFile is at work, after it has opened the path. Emptying
        // by name at that point would destroy the 3,000 bytes.
        EXPECT_TRUE(testsupport::RunExchangingAfterTheOpening(path, disk / "b.nfo", [&] {
            file = OpenFile(path, OpenMode::Overwrite);
            return file != nullptr;
        }));
        file.reset();
        // The opened file goes by the name b.nfo now, and it is the one that was emptied.
        EXPECT_EQ(ReadFile(disk / "b.nfo"), "");
        EXPECT_TRUE(ReadFile(path) == other) << ReadFile(path).size() << " bytes";
    }
}

TEST(Files, ReplacementInPlaceNeitherReadsTheFileNorNeedsFallocate) {
    REQUIRE_ROOT("loop-device disks, and writes as another user");
    const struct {
        size_t earlier;
        size_t later;
    } sizes[] = {{10'000, 5'000}, {3'000, 3'100}};
    for (const DiskKind kind : kDiskKinds) {
        for (const auto& [earlier, later] : sizes) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + std::to_string(earlier) + " to " +
                         std::to_string(later));
            const SmallDisk disk(kind);
            const std::string path = disk / "locked/file";
            WriteFileInLockedFolder(path, std::string(earlier, 'e'));
            fs::permissions(path, fs::perms{0662});  // others may write it, not read it
            const std::string content(later, 'n');
            EXPECT_TRUE(RunAsNobody([&] { return Save(path, content); }));
            EXPECT_TRUE(ReadFile(path) == content) << ReadFile(path).size() << " bytes";
        }
    }
}

TEST(Files, ReplacementInPlaceKeepsTheEarlierFileWholeWhereOverwritingTakesRoom) {
    REQUIRE_ROOT("loop-device disks, and writes as another user");
    // Overwriting needs new blocks where the earlier file has holes or shares its blocks with a copy, and
    // everywhere on btrfs.
    enum class Blocks { Own, Sparse, Shared };
    const char* const kBlocksNames[] = {"its own blocks", "sparse", "blocks shared with a copy"};
    const struct {
        DiskKind kind;
        size_t earlier;
        Blocks blocks;
        // As above, no value means that the disk is not filled.
        std::optional<size_t> leave;
        size_t later;
    } cases[] = {{DiskKind::Ext4, 2 * kMebibyte, Blocks::Sparse, 64 * 1024, 1'000'000},
                 {DiskKind::Ext2, 2 * kMebibyte, Blocks::Sparse, 64 * 1024, 1'000'000},
                 {DiskKind::Ext2, 2 * kMebibyte, Blocks::Sparse, std::nullopt, 1'000'000},
                 {DiskKind::Ext4, 2 * kMebibyte, Blocks::Sparse, std::nullopt, 1'000'000},
                 {DiskKind::Btrfs, 2'100'000, Blocks::Own, 2'300'000, 2'000'000},
                 {DiskKind::Btrfs, 2'100'000, Blocks::Sparse, 2'300'000, 2'000'000},
                 {DiskKind::Btrfs, 2'100'000, Blocks::Own, std::nullopt, 2'000'000},
                 {DiskKind::Xfs, 2'100'000, Blocks::Shared, 1'000'000, 2'000'000},
                 {DiskKind::Xfs, 2'100'000, Blocks::Shared, std::nullopt, 2'000'000}};
    for (const auto& [kind, size, blocks, leave, later] : cases) {
        SCOPED_TRACE(std::string(NameOf(kind)) + ", " + kBlocksNames[static_cast<int>(blocks)] +
                     (leave ? ", " + std::to_string(*leave) + " bytes left" : ", with room"));
        const SmallDisk disk(kind);
        const std::string path = disk / "locked/a.nfo";
        // A sparse file gets 4,096 real bytes, and the resize below adds a hole up to its full
        // size. The others are written whole, so the resize changes nothing.
        WriteFileInLockedFolder(path, std::string(blocks == Blocks::Sparse ? 4096 : size, 'e'));
        fs::resize_file(path, size);
        if (blocks == Blocks::Shared) {
            // The copy shares the file's blocks until one of the two is written, and from then on
            // the file needs blocks of its own.
            ASSERT_EQ(RunCommand({"cp", "--reflink=always", path, disk / "copy"}).exitCode, 0);
        }
        // Read back rather than composed, since a sparse file also holds the zeros of its hole.
        const std::string earlier = ReadFile(path);
        if (leave) {
            disk.Fill("filler", *leave);
        }
        const std::string content(later, 'n');
        const bool saved = RunAsNobody([&] { return Save(path, content); });
        // Whatever the result, the file must match it: the new content after success, the earlier
        // content after a refusal. A mixture fails the test either way.
        EXPECT_TRUE(ReadFile(path) == (saved ? content : earlier)) << (saved ? "saved" : "refused");
        // A tight disk must lead to a refusal even where the free bytes look sufficient, as in the
        // btrfs rows that leave 2,300,000 for 2,000,000.
        EXPECT_EQ(saved, !leave);
    }
}

TEST(Files, ReplacementWritesInPlaceWhereTheFileMayNotBeRenamedOver) {
    REQUIRE_ROOT("a bind mount");
    WriteFile("file", "old");
    WriteFile("elsewhere", "earlier");
    // A file mounted over another is busy for a rename, as some security modules make a file too.
    ASSERT_EQ(::mount(Here("elsewhere").c_str(), Here("file").c_str(), nullptr, MS_BIND, nullptr), 0);
    // The path leads to the mounted file, whose content is "earlier"; the "old" file lies hidden
    // beneath.
    const auto file = OpenFile("file", OpenMode::Replace);
    EXPECT_TRUE(file->WriteAll("new") && file->Commit());
    EXPECT_EQ(ReadFile("file"), "new");
    ::umount2(Here("file").c_str(), MNT_DETACH);
    // With the mount gone, the content is found in the file that had been mounted, so it was
    // written into that file.
    EXPECT_EQ(ReadFile("elsewhere"), "new");
    EXPECT_THAT(NamesIn("."), ElementsAre("elsewhere", "file"));
}

TEST(Files, ADraftWithANameIsOpenToNoOtherUserBeforeItTakesItsPlace) {
    REQUIRE_ROOT("a FUSE mount, and writes as another user");
    // On this disk a draft needs a name in the folder, where other users could find and open it.
    const SmallDisk disk(DiskKind::Fuse);
    WriteFile(disk / "own.nfo", "earlier");
    GiveToNobody(disk / "own.nfo");
    fs::permissions(disk / "own.nfo", fs::perms{0600});
    const uint64_t earlier = StatPath(disk / "own.nfo")->inode;
    // The user's own file of a group it is not in, which its draft cannot be given.
    constexpr gid_t kOtherGroup = 4000;
    WriteFile(disk / "group.nfo", "earlier");
    ASSERT_EQ(::chown((disk / "group.nfo").c_str(), 65534, kOtherGroup), 0);
    fs::permissions(disk / "group.nfo", fs::perms{0640});
    // The modes of the drafts, taken while their content is written.
    const auto draftModes = [&] {
        std::vector<fs::perms> modes;
        for (const std::string& name : NamesIn(disk.Path())) {
            // Drafts are recognised by this prefix, which the three saved files lack.
            if (name.starts_with(".cinedex-")) {
                modes.push_back(fs::status(disk / name).permissions());
            }
        }
        return modes;
    };
    EXPECT_TRUE(RunAsNobody([&] {
        ::umask(027);
        // The mask of 027 set above turns the 0666 of a new file into 0640, the mode expected of
        // new.nfo at the end.
        for (const char* name : {"own.nfo", "group.nfo", "new.nfo"}) {
            const auto file = OpenFile(disk / name, OpenMode::Replace);
            // Exactly one draft must be there, with mode 0600, after the content is written and
            // before Commit. Giving it the final mode earlier would open group.nfo and new.nfo to
            // their groups.
            if (!file || !file->WriteAll(std::string("plot of ") + name) ||
                draftModes() != std::vector{fs::perms{0600}} || !file->Commit()) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_THAT(NamesIn(disk.Path()), ElementsAre("group.nfo", "new.nfo", "own.nfo"));
    EXPECT_EQ(ReadFile(disk / "own.nfo"), "plot of own.nfo");
    EXPECT_EQ(ReadFile(disk / "group.nfo"), "plot of group.nfo");
    // The group survives although the draft could not be given it, so a draft simply renamed over
    // this file would have lost it.
    EXPECT_EQ(StatPath(disk / "group.nfo")->group, kOtherGroup);
    EXPECT_EQ(fs::status(disk / "group.nfo").permissions(), fs::perms{0640});
    // Here nothing stood in the way, and the draft itself became the file.
    EXPECT_NE(StatPath(disk / "own.nfo")->inode, earlier);
    EXPECT_EQ(fs::status(disk / "own.nfo").permissions(), fs::perms{0600});
    EXPECT_EQ(ReadFile(disk / "new.nfo"), "plot of new.nfo");
    EXPECT_EQ(fs::status(disk / "new.nfo").permissions(), fs::perms{0640});
}

TEST(Files, ASaveInAFolderThatOnlyGrowsLeavesNothingBeside) {
    REQUIRE_ROOT("loop-device disks, and a folder that only grows");
    for (const DiskKind kind : {DiskKind::Ext4, DiskKind::Btrfs}) {
        SCOPED_TRACE(NameOf(kind));
        const SmallDisk disk(kind);
        const std::string folder = disk / "media";
        WriteFile(folder + "/earlier.nfo", "earlier");
        // An append-only folder takes new names but lets none be removed or renamed, not even by
        // root. A draft that got a name there could not be cleared away.
        ASSERT_EQ(RunCommand({"chattr", "+a", folder}).exitCode, 0);
        // One file exists already and the other is new, so both ways of finishing a save are
        // tried.
        for (const std::string name : {"earlier.nfo", "new.nfo"}) {
            EXPECT_TRUE(Save(folder + "/" + name, "new")) << name;
            EXPECT_EQ(ReadFile(folder + "/" + name), "new") << name;
        }
        EXPECT_THAT(NamesIn(folder), ElementsAre("earlier.nfo", "new.nfo"));
    }
}

TEST(Files, AFileThatTakesTheNameWhileANewOneIsWrittenIsSavedOverNotReplacedBare) {
    REQUIRE_ROOT("a loop-device disk, a FUSE mount, and a file of another user's");
    for (const DiskKind kind : {DiskKind::Ext4, DiskKind::Fuse}) {
        // A second name makes the save go in place, where the draft cannot carry the file's, for a file
        // that anyone who may name it may write.
        for (const bool secondName : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + (secondName ? ", with a second name" : ""));
            const SmallDisk disk(kind);
            const std::string path = disk / "media/backdrop.jpg";
            fs::create_directory(disk / "media");
            // Lets nobody create files here, which the intruding file below depends on.
            fs::permissions(disk / "media", fs::perms{0777});
            // The path is still free, so the save begins as that of a new file and learns of the
            // other one at Commit.
            auto file = OpenFile(path, OpenMode::Replace);
            ASSERT_TRUE(file && file->WriteAll("image"));
            // The umask could narrow the mode given to open, so fchmod sets 0666 afterwards.
            ASSERT_TRUE(RunAsNobody([&] {
                const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                return made >= 0 && ::write(made, "nobody's", 8) == 8 &&
                       (!secondName || ::fchmod(made, 0666) == 0) && ::close(made) == 0 &&
                       (!secondName || ::link(path.c_str(), (disk / "media/second name").c_str()) == 0);
            }));
            EXPECT_TRUE(file->Commit());
            file.reset();  // and with it a draft with a name
            EXPECT_EQ(ReadFile(path), "image");
            // Root made the save, yet the owner, the mode and the number of links are still those
            // of nobody's file.
            EXPECT_EQ(StatPath(path)->user, 65534U);
            EXPECT_EQ(fs::status(path).permissions(), fs::perms{secondName ? 0666u : 0600u});
            EXPECT_EQ(StatPath(path)->linkCount, secondName ? 2U : 1U);
            EXPECT_EQ(NamesIn(disk / "media").size(), secondName ? 2U : 1U);
        }
    }
}

TEST(Files, ADraftWithANameGetsTheModeOfANewFileOnlyOnceItHasTheName) {
    REQUIRE_ROOT("a FUSE mount");
    const SmallDisk disk(DiskKind::Fuse);
    // Set just for the opening and restored at once. A new file would get 0644 under it, which is
    // easy to tell from the draft's 0600.
    const mode_t kept = ::umask(022);
    auto file = OpenFile(disk / "new.nfo", OpenMode::Replace);
    ::umask(kept);
    ASSERT_TRUE(file && file->WriteAll("plot"));
    // What takes the name meanwhile is not written, and the draft stays as private as it was.
    ASSERT_EQ(::mkfifo((disk / "new.nfo").c_str(), 0666), 0);
    EXPECT_FALSE(file->Commit());
    // Taken while the file object still lives, so the draft is there beside the FIFO. Its name
    // begins with a dot and sorts first.
    const std::vector<std::string> names = NamesIn(disk.Path());
    ASSERT_EQ(names.size(), 2U);
    EXPECT_EQ(fs::status(disk / names.front()).permissions(), fs::perms{0600}) << names.front();
    // The failed Commit did not remove the draft; destroying the file object does.
    file.reset();
    EXPECT_THAT(NamesIn(disk.Path()), ElementsAre("new.nfo"));
}

TEST(Files, ASaveInPlaceWritesOntoNoDeviceThatTookTheFilesName) {
    REQUIRE_ROOT("a loop device");
    const LoopDevice device(Here("device.img"));
    WriteFile("a.nfo", "earlier");
    // With a second name the save has to write into the file itself, so Commit must reach it
    // through the name again.
    fs::create_hard_link("a.nfo", "second name");
    const auto file = OpenFile("a.nfo", OpenMode::Replace);
    ASSERT_TRUE(file && file->WriteAll("new"));
    fs::remove("a.nfo");
    // The name now leads to a block device, where a write in place would overwrite the disk's
    // content.
    fs::create_symlink(device.Path(), "a.nfo");
    EXPECT_FALSE(file->Commit());
    EXPECT_EQ(GetLastError(), kErrorBusy);
    EXPECT_TRUE(device.IsBlank());
    // The opened file lives on under its second name and must not receive the content either.
    EXPECT_EQ(ReadFile("second name"), "earlier");
}

TEST(Files, ASaveInPlaceWaitsForNoReaderOfAFifoThatTookTheFilesName) {
    REQUIRE_ROOT("a save with another user's permissions");
    WriteFile("a.nfo", "earlier");
    fs::create_hard_link("a.nfo", "second name");
    const auto file = OpenFile("a.nfo", OpenMode::Replace);
    ASSERT_TRUE(file && file->WriteAll("new"));
    fs::remove("a.nfo");
    // Root may open any FIFO for reading and writing, which never waits, so the commit has nobody's
    // permissions: a FIFO of mode 0222 it may only write.
    const auto commitAsNobody = [&] { return WithPermissionsOf(65534, [&] { return file->Commit(); }); };
    // Opening a FIFO just for writing waits for a reader unless the open is non-blocking, so
    // Commit could hang here before it had a chance to see what took the name.
    EXPECT_EQ(testsupport::SaveOntoAFifo(Here("a.nfo"), commitAsNobody, 0222), false);
    EXPECT_EQ(ReadFile("second name"), "earlier");
}

TEST(Files, ReplacementOfAFifoWithoutAReaderFailsAtOnceAndLeavesIt) {
    // The FIFO is there from the start this time, so the whole save runs against it and has to
    // fail without waiting.
    EXPECT_EQ(testsupport::SaveOntoAFifo(Here("fifo"), [] { return Save("fifo", "new"); }), false);
    EXPECT_EQ(fs::status("fifo").type(), fs::file_type::fifo);
    // A device takes what is written, as it always did.
    EXPECT_TRUE(Save("/dev/null", "new"));
}

TEST(Files, AnAbandonedReplacementLeavesNothingBehindHoweverTheProcessEnds) {
    WriteFile("file", "old");
    // The child leaves through _Exit, which runs no destructors, so the draft has to vanish
    // without any help from the program.
    EXPECT_EXIT(
        {
            const auto file = OpenFile("file", OpenMode::Replace);
            std::_Exit(file && file->WriteAll("new") ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_THAT(NamesIn("."), ElementsAre("file"));
    EXPECT_EQ(ReadFile("file"), "old");
}

TEST(Files, ReplacementTakesThePlaceOfTheFileWithoutProc) {
    // A nameless file is commonly given its name through /proc/self/fd, so without /proc the save
    // needs another way.
    REQUIRE_ROOT("unmounting /proc");
    WriteFile("file", "old");
    // A mount namespace of its own keeps /proc for the rest of the test.
    EXPECT_EXIT(
        {
            const bool unshared = ::unshare(CLONE_NEWNS) == 0;
            // The sandbox's /proc lies over another.
            while (unshared && ::umount2("/proc", MNT_DETACH) == 0) {
            }
            const bool hidden = unshared && !fs::exists("/proc/self");
            const auto file = OpenFile("file", OpenMode::Replace);
            std::_Exit(hidden && file && file->WriteAll("new") && file->Commit() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The child's exit code already covers the hidden /proc and the Commit; this shows that the
    // result reached the folder outside its mount namespace.
    EXPECT_EQ(ReadFile("file"), "new");
    EXPECT_THAT(NamesIn("."), ElementsAre("file"));
}

TEST(Files, AnEmptyTmpdirMeansTheSystemsTemporaryFolder) {
    REQUIRE_ROOT("a write as another user");
    const ScopedSettings settings{{"TMPDIR", ""}};
    // The locked folder takes no draft, so the draft has to go to the temporary folder and its
    // content is then written in place.
    WriteFileInLockedFolder(Here("locked/file"), "old");
    EXPECT_TRUE(RunAsNobody([] { return Save("locked/file", "new"); }));
    EXPECT_EQ(ReadFile("locked/file"), "new");
}

TEST(Files, ListingDescribesWhatAPathCanAddress) {
    WriteFile("folder/inner");
    WriteFile(".hidden");
    // The backslash separates folders in paths here, so no path can address this name and the
    // listing leaves it out.
    WriteFile("back\\slash");
    WriteFile("readonly", "12345");
    fs::permissions("readonly", fs::perms::owner_read);
    fs::create_symlink("folder", "link");
    // A link without a target is still listed, as a file and a link; one that leads to a folder
    // also counts as a directory.
    fs::create_symlink("nowhere", "dangling");

    const auto entry = [](const char* name, uint32_t attributes) {
        return testing::AllOf(testing::Field(&FolderEntry::name, name),
                              testing::Field(&FolderEntry::attributes, attributes));
    };
    EXPECT_THAT(
        ListFolder(".").value(),
        ElementsAre(entry(".hidden", kAttributeArchive | kAttributeHidden),
                    entry("dangling", kAttributeArchive | kAttributeLink),
                    entry("folder", kAttributeDirectory), entry("link", kAttributeDirectory | kAttributeLink),
                    entry("readonly", kAttributeArchive | kAttributeReadOnly)));

    // Being hidden follows from the leading dot, so for this name there is nothing to change. A
    // name without the dot cannot be hidden, and the call says so.
    EXPECT_TRUE(SetHidden("./.hidden", true));
    EXPECT_FALSE(SetHidden("readonly", true));
}

TEST(Files, UncPathNeverTouchesTheLocalDisk) {
    WriteFile("file", "local");
    // Without its leading slash the path follows the prefix directly, so a prefix mistaken for the
    // root would lead straight to the local file.
    const std::string local = Here("file").substr(1);
    for (const std::string prefix : {R"(\\)", R"(\\?\)", R"(\\?\UNC\)"}) {
        EXPECT_FALSE(StatPath(prefix + local)) << prefix;
        EXPECT_FALSE(OpenFile(prefix + local, OpenMode::Overwrite)) << prefix;
        EXPECT_FALSE(RemoveFile(prefix + local)) << prefix;
        EXPECT_FALSE(RenameFile("file", prefix + local + "2")) << prefix;
    }
    // Overwriting would have emptied the file, and removing or renaming it would have taken its
    // name away, so this one line checks all three.
    EXPECT_EQ(ReadFile("file"), "local");
}

}  // namespace
}  // namespace platform
