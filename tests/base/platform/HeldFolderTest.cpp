// A save holds the folder that its walk found, and the file it found there, from the opening on: whatever
// another user renames meanwhile, each later step lands where the walk led, and opens what it found.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "SaveFixtures.h"
#include "base/platform/Files.h"
#include "tests/support/Files.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SmallDisk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::DiskKind;
using testsupport::Here;
using testsupport::ReadFile;
using testsupport::SmallDisk;

constexpr DiskKind kKinds[] = {DiskKind::Ext4, DiskKind::Fuse};

// A file that did not exist is made in the folder that the save opened, wherever that folder is by
// Commit(), and not in the one that took its name: where a draft has no name until then, only the folder
// held tells where the name goes.
TEST(HeldFolder, ANewFileIsMadeInTheFolderThatTheSaveOpened) {
    REQUIRE_ROOT("loop-device disks, a FUSE mount, and folders of other users");
    for (const DiskKind kind : kKinds) {
        SCOPED_TRACE(NameOf(kind));
        const SmallDisk disk(kind);
        MakeTwoFolders(disk.Path());
        const auto file = OpenFile(disk / "media/New.nfo", OpenMode::Replace);
        ASSERT_TRUE(file && file->WriteAll("new"));
        fs::rename(disk / "media", disk / "moved");
        fs::rename(disk / "nobody's", disk / "media");
        EXPECT_TRUE(file->Commit());
        EXPECT_EQ(ReadFile(disk / "moved/New.nfo"), "new");
        EXPECT_FALSE(fs::exists(fs::symlink_status(disk / "media/New.nfo")));
        EXPECT_THAT(DraftsIn(disk / "media"), testing::IsEmpty());
        EXPECT_THAT(DraftsIn(disk / "moved"), testing::IsEmpty());
    }
}

// A file with a second name is written where it lies; its folder, renamed away before Commit(), still
// holds it under the name that the save found.
TEST(HeldFolder, AFileWrittenInPlaceIsWrittenInItsFolderRenamedAway) {
    REQUIRE_ROOT("a loop-device disk, and folders of other users");
    // FUSE caches what it was told of a file, the count of its names too, which the save has to ask again.
    for (const DiskKind kind : kKinds) {
        SCOPED_TRACE(NameOf(kind));
        const SmallDisk disk(kind);
        // Only the file's owner could have given it its names, so it is written where it lies.
        MakeFolder(disk / "media", fs::perms{0755}, kOtherUser);
        WriteFileOf(kOtherUser, disk / "media/Film.nfo", "the other user's");
        fs::create_hard_link(disk / "media/Film.nfo", disk / "second name");
        auto file = OpenFile(disk / "media/Film.nfo", OpenMode::Replace);
        ASSERT_TRUE(file && file->WriteAll("new"));
        fs::rename(disk / "media", disk / "moved");
        EXPECT_TRUE(file->Commit());
        file.reset();  // and with it a draft with a name
        EXPECT_EQ(ReadFile(disk / "moved/Film.nfo"), "new");
        EXPECT_EQ(ReadFile(disk / "second name"), "new");
        EXPECT_EQ(OwnerOf(disk / "moved/Film.nfo"), kOtherUser);
        EXPECT_FALSE(fs::exists(disk / "media"));
        EXPECT_THAT(DraftsIn(disk / "moved"), testing::IsEmpty());
    }
}

// On FUSE a draft has a name of its own in its folder, so a draft made anywhere but in the folder that the
// walk found would stay in another user's folder, named where its owner never looks. The other user swaps
// the two folders without end, while the saves go on.
TEST(HeldFolder, ADraftOnFuseIsMadeInTheFolderThatTheWalkFound) {
    REQUIRE_ROOT("a FUSE mount, and folders of other users");
    const SmallDisk disk(DiskKind::Fuse);
    MakeFolder(disk / "shared", fs::perms{0777});
    MakeTwoFolders(disk / "shared");
    const std::string media = disk / "shared/media";
    const std::string aside = disk / "shared/nobody's";
    // Nobody's folder, whichever name it has, holds its film, still nobody's, and no other name. A save that
    // the walk led there, when the swap came before it, may write the film.
    const auto nobodysAlone = [&] {
        for (const std::string& folder : {media, aside}) {
            if (OwnerOf(folder) == kNobody) {
                const auto names = fs::directory_iterator(folder);
                return std::distance(fs::begin(names), fs::end(names)) == 1 &&
                       OwnerOf(folder + "/Film.nfo") == kNobody;
            }
        }
        return false;
    };
    EXPECT_TRUE(SaveWhileAnotherUserMeddles(
        media + "/Film.nfo", kOtherUser, [&] { return Exchange(media, aside); }, nobodysAlone));
}

// A FIFO is opened for writing as found, never through a link that takes its name between the walk and the
// opening: a link that leads nowhere would have the opening make its target, as root, wherever it points.
TEST(HeldFolder, AFifoWhoseNameBecomesAnotherUsersDanglingLinkMakesNothing) {
    REQUIRE_ROOT("a FIFO and links of another user's");
    MakeFolder(Here("media"), fs::perms{0777}, kOtherUser);
    MakeFolder(Here("private"), fs::perms{0700});
    const std::string fifo = Here("media/Film.nfo");
    const std::string target = Here("private/made.nfo");
    ASSERT_TRUE(testsupport::RunAs(kOtherUser, [&] { return ::mkfifo(fifo.c_str(), 0666) == 0; }));
    // Turns the name into a link and back into a FIFO, each in one rename.
    const auto meddle = [&] {
        const std::string next = Here("media/next");
        return ::symlink(target.c_str(), next.c_str()) == 0 && ::rename(next.c_str(), fifo.c_str()) == 0 &&
               ::mkfifo(next.c_str(), 0666) == 0 && ::rename(next.c_str(), fifo.c_str()) == 0;
    };
    const auto nothingMade = [&] { return !fs::exists(fs::symlink_status(target)); };
    EXPECT_TRUE(SaveWhileAnotherUserMeddles(fifo, kOtherUser, meddle, nothingMade));
}

}  // namespace
}  // namespace platform
