#include <gmock/gmock.h>

#include <filesystem>

#include "metadata/scan/Scanner.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"

namespace {

using testing::HasSubstr;
using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(DiscFolder, FindsTheIndexInAnyLetterCase) {
    for (const char* index :
         {"VIDEO_TS.IFO", "VIDEO_TS/VIDEO_TS.IFO", "index.bdmv", "BDMV/index.bdmv", "index.bdav",
          "BDAV/info.bdav", "video_ts/video_ts.ifo", "Bdmv/INDEX.BDMV", "INDEX.bdav"}) {
        const TempFolder disc;
        WriteFile(disc / index);
        std::string marker;
        EXPECT_TRUE(CScanner::isDiscFoler(disc.Path(), marker)) << index;
        EXPECT_EQ(marker, disc / index);
    }
}

TEST(DiscFolder, PrefersTheUsualSpellingAndTheDvd) {
    const TempFolder disc;
    for (const char* file : {"BDMV/index.bdmv", "video_ts.ifo", "VIDEO_TS.IFO", "Video_ts.ifo"}) {
        WriteFile(disc / file);
    }
    std::string marker;
    EXPECT_TRUE(CScanner::isDiscFoler(disc.Path(), marker));
    EXPECT_EQ(marker, disc / "VIDEO_TS.IFO");

    EXPECT_TRUE(CScanner::HasDvdStructure(disc.Path(), marker));
    EXPECT_TRUE(CScanner::HasBdmvStructure(disc.Path(), marker));
    EXPECT_FALSE(CScanner::HasBdavStructure(disc.Path(), marker));
    EXPECT_FALSE(CScanner::IsIncompleteDvdFolder(disc.Path(), marker));
    EXPECT_TRUE(CScanner::IsIncompleteBdmvFolder(disc.Path(), marker));
    EXPECT_FALSE(CScanner::IsIncompleteBdavFolder(disc.Path(), marker));
}

TEST(DiscFolder, AnIncompleteDiscCountsAndIsLogged) {
    const testsupport::CapturedLog log;
    const TempFolder root;
    WriteFile(root / "film/bdmv/other");
    std::string marker;
    EXPECT_TRUE(CScanner::isDiscFoler(root / "film", marker));
    EXPECT_EQ(marker, root / "film/bdmv");
    EXPECT_THAT(log.Text(), HasSubstr("path[" + root / "film" + "] is the incomplete BDMV folder, skip it"));

    EXPECT_TRUE(CScanner::isDiscFoler("ftp://ann:secret@host/VIDEO_TS", marker));
    EXPECT_EQ(marker, "ftp://ann:secret@host/VIDEO_TS/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_THAT(log.Text(), HasSubstr("is the incomplete DVD folder"));
    EXPECT_THAT(log.Text(), Not(HasSubstr("secret")));
}

TEST(DiscFolder, EntriesOfTheWrongKindAreNoMarkers) {
    const TempFolder root;
    WriteFile(root / "BDMV");
    WriteFile(root / "VIDEO_TS.IFO/a.mkv");
    for (const std::string& path : {root.Path(), root / "VIDEO_TS.IFO/a.mkv", root / "missing"}) {
        std::string marker;
        EXPECT_FALSE(CScanner::isDiscFoler(path, marker)) << path;
        EXPECT_EQ(marker, path + "/BDAV");
    }
}

TEST(DiscFolder, AFolderThatCanBeEnteredButNotListedIsProbedByName) {
    REQUIRE_ROOT("a probe as another user");
    const struct {
        const char *file, *locked, *marker;
        bool isDisc;
    } cases[] = {
        {"VIDEO_TS/VIDEO_TS.IFO", "", "VIDEO_TS/VIDEO_TS.IFO", true},
        {"VIDEO_TS/VIDEO_TS.IFO", "VIDEO_TS", "VIDEO_TS/VIDEO_TS.IFO", true},
        {"BDMV/index.bdmv", "", "BDMV/index.bdmv", true},
        {"BDMV/other", "", "BDMV", true},
        {"a.mkv", "", "BDAV", false},
    };
    for (const auto& c : cases) {
        const TempFolder root;
        const std::string film = root / "Film";
        WriteFile(film + "/" + c.file);
        // Root may list any folder, so an ordinary user has to try.
        for (const std::string& folder : {film, film + "/" + c.locked}) {
            std::filesystem::permissions(folder, std::filesystem::perms{0711});
        }
        EXPECT_TRUE(testsupport::RunAsNobody([&] {
            std::string marker;
            return CScanner::isDiscFoler(film, marker) == c.isDisc && marker == film + "/" + c.marker;
        })) << c.file
            << " in " << c.locked;
    }
}

}  // namespace
