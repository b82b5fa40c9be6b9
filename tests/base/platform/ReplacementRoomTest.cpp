// Saves that have to write over the earlier file, at the limits of the room that a disk or a quota leaves.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "SaveFixtures.h"
#include "base/platform/Files.h"
#include "tests/support/CarryingFile.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/SmallDisk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::Carrying;
using testsupport::DiskKind;
using testsupport::GiveToNobody;
using testsupport::ReadFile;
using testsupport::RunAsNobody;
using testsupport::RunCommand;
using testsupport::ScopedSettings;
using testsupport::SmallDisk;
using testsupport::WriteCarryingFile;
using testsupport::WriteFile;
using testsupport::WriteFileInLockedFolder;

constexpr size_t kKibibyte = 1024;
constexpr size_t kMebibyte = 1024 * kKibibyte;

// A btrfs subvolume whose quota lets it grow by `room` bytes past what it holds: a limit that the free room
// of the disk does not show.
void LimitToWhatItHoldsAnd(const std::string& subvolume, size_t room) {
    ::sync();
    Succeed({"btrfs", "quota", "rescan", "-w", subvolume});
    const testsupport::CommandResult shown =
        RunCommand({"btrfs", "qgroup", "show", "--raw", "-f", subvolume});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    // The last line: qgroup id, referenced bytes, exclusive bytes, path.
    const std::string last = shown.output.substr(shown.output.rfind('\n', shown.output.size() - 2) + 1);
    const size_t referenced = std::stoull(last.substr(last.find_first_of(' ')));
    Succeed({"btrfs", "qgroup", "limit", std::to_string(referenced + room), subvolume});
}

/// Where the earlier file lies, and so the way a save as nobody has to take to write over it.
enum class Where {
    SecondName,     ///< beside a draft, which may not part the file from its other name
    OtherOwner,     ///< beside a draft, which cannot be given the file's owner
    NoCopyOnWrite,  ///< another owner's, and written over in place (chattr +C) in a folder that copies on
                    ///< write
    LockedFolder,   ///< in a folder that takes no new names: the content waits in the temporary folder
};

const char* NameOf(Where where) {
    switch (where) {
        case Where::SecondName:
            return "a second name";
        case Where::OtherOwner:
            return "another owner";
        case Where::NoCopyOnWrite:
            return "another owner's file that does not copy on write";
        case Where::LockedFolder:
            return "a folder that takes no new names";
    }
    return "?";
}

/// Limits the room either by a btrfs quota or by filling the disk.
enum class Limit { Quota, FreeRoom };

struct RoomCase {
    DiskKind kind;
    Limit limit;
    Where where;
    size_t earlier;
    size_t later;
    bool compressed = false;       // btrfs compress=zstd
    bool temporaryBeside = false;  // the temporary folder on the same disk, outside the limited subvolume
    bool earlierShared = false;    // the earlier file shares its blocks with a copy
};

std::string Describe(const RoomCase& test, size_t room) {
    return std::string(testsupport::NameOf(test.kind)) + (test.compressed ? " compressed" : "") + ", " +
           NameOf(test.where) + (test.temporaryBeside ? ", the temporary folder on the same disk" : "") +
           (test.earlierShared ? ", shared with a copy" : "") + ", " + std::to_string(test.earlier) + " to " +
           std::to_string(test.later) + " bytes, " + std::to_string(room) + " bytes left" +
           (test.limit == Limit::Quota ? " by the quota" : "");
}

std::string Pattern(char letter, size_t size) {
    std::string text(size, letter);
    for (size_t i = 0; i < size; i += 97) {
        text[i] = static_cast<char>('0' + i % 10);  // so that a piece in the wrong place shows
    }
    return text;
}

/// The earlier file of `test`, written on `disk`; its path.
std::string WriteEarlier(const SmallDisk& disk, const RoomCase& test, const std::string& content) {
    if (test.where == Where::LockedFolder) {
        WriteFileInLockedFolder(disk / "media/a.nfo", content);
        return disk / "media/a.nfo";
    }
    if (test.where == Where::NoCopyOnWrite) {
        const std::string path = disk / "media/a.nfo";
        WriteFile(path);
        fs::permissions(disk / "media", fs::perms{0777});
        fs::permissions(path, fs::perms{0666});
        Succeed({"chattr", "+C", path});
        WriteFile(path, content);
        return path;
    }
    return WriteCarryingFile(disk,
                             test.where == Where::SecondName ? Carrying::SecondName : Carrying::OtherOwner,
                             "a.nfo", content)
        .path;
}

/// Saves over the earlier file of `test` as nobody, on a fresh disk that leaves `room` bytes, and checks
/// that the save gave the new content whole, or answered false and left the earlier file byte for byte;
/// where a draft lies beside, also that no reader saw the file longer than the longer of the two. Whether
/// it saved.
bool SaveWithRoom(const RoomCase& test, size_t room) {
    SCOPED_TRACE(Describe(test, room));
    const std::string earlier = Pattern('e', test.earlier);
    const std::string content = Pattern('n', test.later);
    const SmallDisk disk(test.kind);
    if (test.compressed) {
        Succeed({"mount", "-o", "remount,compress=zstd", disk.Path()});
    }
    if (test.limit == Limit::Quota) {
        Succeed({"btrfs", "quota", "enable", disk.Path()});
        Succeed({"btrfs", "subvolume", "create", disk / "media"});
    }
    const std::string path = WriteEarlier(disk, test, earlier);
    if (test.earlierShared) {
        Succeed({"cp", "--reflink=always", path, disk / "copy"});
    }
    fs::create_directory(disk / "tmp");
    fs::permissions(disk / "tmp", fs::perms{01777});
    if (test.limit == Limit::Quota) {
        LimitToWhatItHoldsAnd(disk / "media", room);
    } else {
        disk.Fill("filler", room);
    }
    std::optional<ScopedSettings> temporary;
    if (test.temporaryBeside) {
        temporary.emplace(std::initializer_list<ScopedSettings::Variable>{{"TMPDIR", disk / "tmp"}});
    }

    // The reader runs beside the save in its own process: a thread running at the fork could hold a lock
    // that the save then waits for forever.
    const testsupport::SharedWithChildren<std::atomic<int64_t>> longest;
    const bool saved = RunAsNobody([&] {
        std::atomic<bool> done = false;
        std::thread reader([&] {
            struct stat status;
            while (!done) {
                if (::stat(path.c_str(), &status) == 0 && status.st_size > *longest) {
                    *longest = status.st_size;
                }
            }
        });
        const auto file = OpenFile(path, OpenMode::Replace);
        const bool whole = file && file->WriteAll(content) && file->Commit();
        done = true;
        reader.join();
        return whole;
    });

    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == (saved ? content : earlier))
        << (saved ? "saved, " : "refused, ") << now.size() << " bytes";
    if (test.where != Where::LockedFolder) {
        EXPECT_LE(*longest, static_cast<int64_t>(std::max(test.earlier, test.later)));
    }
    for (const std::string& folder : {disk / "media", disk / "tmp"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".cinedex")) << entry.path();
        }
    }
    return saved;
}

/// SaveWithRoom() at each of `rooms`, which are chosen so that the smallest refuses the save and the
/// largest takes it.
void SaveAtEachRoom(const RoomCase& test, const std::vector<size_t>& rooms) {
    int saves = 0;
    for (const size_t room : rooms) {
        saves += SaveWithRoom(test, room) ? 1 : 0;
    }
    EXPECT_GT(saves, 0) << Describe(test, rooms.back());
    EXPECT_LT(saves, std::ssize(rooms)) << Describe(test, rooms.front());
}

/// Rooms from `from` to `to`, `step` apart, then `larger`.
std::vector<size_t> Rooms(size_t from, size_t to, size_t step, const std::vector<size_t>& larger = {}) {
    std::vector<size_t> rooms;
    for (size_t room = from; room <= to; room += step) {
        rooms.push_back(room);
    }
    rooms.insert(rooms.end(), larger.begin(), larger.end());
    return rooms;
}

// A quota refuses a save part way where only the data fits, and in nodes of 16 KiB the metadata that the
// steps of a save in place take is more than a few KiB: the smaller rooms are where the save may be refused
// part way, and the larger ones where it is taken or refused before the first change.
std::vector<size_t> QuotaRooms(size_t later) {
    return Rooms(later - 32 * kKibibyte, later + 192 * kKibibyte, 8 * kKibibyte,
                 Rooms(later + 960 * kKibibyte, later + 1536 * kKibibyte, 32 * kKibibyte));
}

TEST(ReplacementRoom, BtrfsQuotaWithTheContentInTheTemporaryFolder) {
    REQUIRE_ROOT("loop-device disks with a quota, and writes as another user");
    for (const bool beside : {false, true}) {
        SaveAtEachRoom({.kind = DiskKind::BtrfsDefaultLayout,
                        .limit = Limit::Quota,
                        .where = Where::LockedFolder,
                        .earlier = 64 * kKibibyte,
                        .later = 128 * kKibibyte,
                        .temporaryBeside = beside},
                       QuotaRooms(128 * kKibibyte));
    }
}

TEST(ReplacementRoom, BtrfsQuotaWithADraftBeside) {
    REQUIRE_ROOT("loop-device disks with a quota, and writes as another user");
    for (const Where where : {Where::OtherOwner, Where::SecondName, Where::NoCopyOnWrite}) {
        SaveAtEachRoom({.kind = DiskKind::BtrfsDefaultLayout,
                        .limit = Limit::Quota,
                        .where = where,
                        .earlier = 64 * kKibibyte,
                        .later = 128 * kKibibyte},
                       QuotaRooms(128 * kKibibyte));
    }
}

// A small file lies within the metadata, which the quota counts as the steps of a save take it: without a
// little room made sure of for those, where the content lies outside the quota's reach, the content could be
// refused once the file was cut, and so could the undo.
TEST(ReplacementRoom, BtrfsQuotaOverASmallFileWithTheContentOnTheSameDisk) {
    REQUIRE_ROOT("loop-device disks with a quota, and writes as another user");
    for (const auto& [earlier, later] : {std::pair{1000ul, 2000ul}, std::pair{2000ul, 1000ul}}) {
        SaveAtEachRoom({.kind = DiskKind::BtrfsDefaultLayout,
                        .limit = Limit::Quota,
                        .where = Where::LockedFolder,
                        .earlier = earlier,
                        .later = later,
                        .temporaryBeside = true},
                       Rooms(0, 96 * kKibibyte, 4 * kKibibyte));
    }
}

// Compressed data lies in pieces of 128 KiB, and a file of a few hundred bytes within the metadata.
TEST(ReplacementRoom, CompressedBtrfsQuota) {
    REQUIRE_ROOT("loop-device disks with a quota, and writes as another user");
    for (const Where where : {Where::OtherOwner, Where::SecondName, Where::LockedFolder}) {
        for (const auto& [earlier, later] :
             {std::pair{1000ul, 3 * kMebibyte}, std::pair{3 * kMebibyte, 1000ul}}) {
            SaveAtEachRoom(
                {.kind = DiskKind::BtrfsDefaultLayout,
                 .limit = Limit::Quota,
                 .where = where,
                 .earlier = earlier,
                 .later = later,
                 .compressed = true},
                Rooms(0, 1536 * kKibibyte, 64 * kKibibyte,
                      {3 * kMebibyte, 4 * kMebibyte, 5 * kMebibyte, 6 * kMebibyte, 7 * kMebibyte}));
        }
    }
}

TEST(ReplacementRoom, NearlyFullXfsWithSharedBlocks) {
    REQUIRE_ROOT("loop-device disks, and writes as another user");
    const struct {
        Where where;
        size_t earlier;
        size_t later;
        std::vector<size_t> rooms;
    } cases[] = {{Where::LockedFolder, 10'000, 5'000, Rooms(0, 48 * kKibibyte, 4 * kKibibyte)},
                 {Where::OtherOwner, 1'000, 70'000, Rooms(0, 224 * kKibibyte, 16 * kKibibyte)}};
    for (const auto& [where, earlier, later, rooms] : cases) {
        SaveAtEachRoom({.kind = DiskKind::Xfs,
                        .limit = Limit::FreeRoom,
                        .where = where,
                        .earlier = earlier,
                        .later = later,
                        .earlierShared = true},
                       rooms);
    }
}

TEST(ReplacementRoom, AFailureAfterTheFileWasCutGivesItsEarlierBlocksBack) {
    REQUIRE_ROOT("a loop-device disk");
    const SmallDisk disk(DiskKind::Btrfs);
    const std::string earlier = Pattern('e', 100'000);
    const std::string path = WriteCarryingFile(disk, Carrying::SecondName, "a.nfo", earlier).path;
    // A draft made while the folder does not copy on write cannot share its blocks with the file, which
    // does, while the copy of the file's blocks, made at Commit(), can: the step after the cut fails.
    Succeed({"chattr", "+C", disk / "media"});
    const auto file = OpenFile(path, OpenMode::Replace);
    ASSERT_TRUE(file && file->WriteAll(Pattern('n', 50'000)));
    Succeed({"chattr", "-C", disk / "media"});
    EXPECT_FALSE(file->Commit());
    EXPECT_TRUE(ReadFile(path) == earlier) << ReadFile(path).size() << " bytes";
}

TEST(ReplacementRoom, TheContentIsSavedWhereTheQuotaLetsItIn) {
    REQUIRE_ROOT("a loop-device disk with a quota, and writes as another user");
    const struct {
        Where where;
        size_t later;
        size_t room;
    } cases[] = {
        {Where::SecondName, 5'000'000, 7 * kMebibyte},   {Where::SecondName, 5'000'000, 3 * kMebibyte},
        {Where::SecondName, 1'000'000, 3 * kMebibyte},   {Where::SecondName, 1'000'000, kMebibyte / 2},
        {Where::OtherOwner, 5'000'000, 7 * kMebibyte},   {Where::OtherOwner, 5'000'000, 3 * kMebibyte},
        {Where::OtherOwner, 1'000'000, 3 * kMebibyte},   {Where::LockedFolder, 5'000'000, 7 * kMebibyte},
        {Where::LockedFolder, 5'000'000, 3 * kMebibyte}, {Where::LockedFolder, 1'000'000, 3 * kMebibyte},
        {Where::LockedFolder, 1'000'000, kMebibyte / 2}};
    for (const auto& [where, later, room] : cases) {
        const RoomCase test{.kind = DiskKind::Btrfs,
                            .limit = Limit::Quota,
                            .where = where,
                            .earlier = 4 * kMebibyte,
                            .later = later};
        EXPECT_EQ(SaveWithRoom(test, room), room > later) << Describe(test, room);
    }
}

}  // namespace
}  // namespace platform
