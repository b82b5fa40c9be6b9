#include "metadata/scan/Scanner.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <random>

#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"

namespace {

using testing::FieldsAre;
using testing::HasSubstr;

CScanner Scan(const std::string& path, bool expected = true) {
    CScanner scan;
    scan.m_mediaPath = path;
    EXPECT_EQ(scan.ScanPath(), expected) << path;
    return scan;
}

TEST(Scanner, SplitsThePathAndKeepsItsPasswordOutOfTheLog) {
    const testsupport::CapturedLog log;
    const CScanner scan = Scan("ftp://ann:secret@host/TV/Tides/ Tides.S01E02 .mkv");
    EXPECT_EQ(scan.m_parentPath, "ftp://ann:secret@host/TV/Tides");
    EXPECT_EQ(scan.m_parentName, "tides");
    EXPECT_EQ(scan.m_fileName, " Tides.S01E02 .mkv");
    EXPECT_EQ(scan.m_baseName, "tides.s01e02");
    EXPECT_THAT(std::tie(scan.m_mediaType, scan.m_title, scan.m_season, scan.m_episode),
                FieldsAre(MediaType::TvShow, "tides", 1, 2));

    Scan("ftp://ann:secret@host/bonus.mkv", false);
    EXPECT_THAT(log.Text(), HasSubstr("tempname[tides.s01e02], name[tides], year[], season[1], episode[2]"));
    EXPECT_THAT(log.Text(),
                HasSubstr("file[ftp://USERNAME:PASSWORD@host/bonus.mkv] maybe sample,trailer,bonus"));
    EXPECT_THAT(log.Text(), Not(HasSubstr("secret")));
}

TEST(Scanner, FindsTitleAndYearOfAFilm) {
    const struct {
        const char *path, *title, *year;
    } cases[] = {
        {R"(D:\Movies\Frost (2009).mkv)", "frost", "2009"},
        {"/m/[Group] Frost [Extra] 2010.mkv", "frost extra", "2010"},
        {"/m/Frost ]x[ [y] 2010.mkv", "frost x y", "2010"},
        {"/m/【字幕组】灯塔.2011.mkv", "灯塔", "2011"},
        {"/m/The.Frost.2010.1080p/movie.mkv", "movie", "2010"},
        {"/m/The.Frost.2010.1080p/movie.1999.mkv", "movie", "2010"},
        {"/m/Frost.2010.1080p/movie.mkv", "movie", ""},
        {"/m/a.b.c.d/movie.1999.mkv", "movie", "1999"},
        {"/m/clip.trailer.mkv", "clip", ""},
    };
    for (const auto& c : cases) {
        const CScanner scan = Scan(c.path);
        EXPECT_THAT(std::tie(scan.m_mediaType, scan.m_title, scan.m_year),
                    FieldsAre(MediaType::Movie, c.title, c.year));
    }
}

TEST(Scanner, KeepsAMediaTypeThatTheCallerChose) {
    CScanner scan;
    scan.m_mediaPath = "/m/Frost s1.mkv";
    scan.m_mediaType = MediaType::Av;
    EXPECT_TRUE(scan.ScanPath());
    EXPECT_THAT(std::tie(scan.m_mediaType, scan.m_title, scan.m_season),
                FieldsAre(MediaType::Av, "frost s 1", 0));
}

TEST(Scanner, RefusesExtrasAndEmptyNames) {
    const struct {
        const char *path, *baseName;
        bool sample, trailer, bonus;
    } cases[] = {
        {"/Movies/Frost (2009)/Sample/a.mkv", "Frost (2009)_sample", true, false, false},
        {"/Movies/Frost (2009)/SAMPLE.mkv", "Movies_sample", true, false, false},
        {"/m/Tides.s01e02-Trailer.mkv", "tides.s01e02-trailer", false, true, false},
        {"/m/FrostBonus.2009.mkv", "frostbonus.2009", false, false, true},
        {"/m/ .mkv", "", false, false, false},
        {"", "", false, false, false},
    };
    for (const auto& c : cases) {
        const CScanner scan = Scan(c.path, false);
        EXPECT_THAT(std::tie(scan.m_baseName, scan.m_isSample, scan.m_isTrailer, scan.m_isBonus),
                    FieldsAre(c.baseName, c.sample, c.trailer, c.bonus));
        EXPECT_THAT(std::tie(scan.m_mediaType, scan.m_title, scan.m_year),
                    FieldsAre(MediaType::Undecided, "", ""));
    }
}

TEST(Scanner, ADiscLosesTheWordFolderAndTakesNoYearFromItsParent) {
    const std::string parent = testsupport::Here("All.Films.2010.1080p/");
    for (const char* name : {"Frost Folder", "Scaffolder"}) {
        testsupport::WriteFile(parent + name + "/VIDEO_TS/VIDEO_TS.IFO");
    }
    const CScanner disc = Scan(parent + "Frost Folder");
    EXPECT_THAT(std::tie(disc.m_isDiscFolder, disc.m_title, disc.m_year), FieldsAre(true, "frost ", ""));
    EXPECT_EQ(Scan(parent + "Scaffolder").m_title, "scaffolder");
    EXPECT_EQ(Scan(parent + "Frost Folder.mkv").m_title, "frost folder");
}

TEST(Scanner, ADiscInAFolderThatCanBeEnteredButNotListedIsStillADisc) {
    REQUIRE_ROOT("a scan as another user");
    const std::string disc = testsupport::Here("All.Films.2010.1080p/Frost Folder");
    testsupport::WriteFile(disc + "/VIDEO_TS/VIDEO_TS.IFO");
    std::filesystem::permissions(disc, std::filesystem::perms{0711});
    // Root may list any folder, so an ordinary user has to try.
    EXPECT_TRUE(testsupport::RunAsNobody([&] {
        CScanner scan;
        scan.m_mediaPath = disc;
        return scan.ScanPath() && scan.m_isDiscFolder && scan.m_title == "frost " && scan.m_year.empty();
    }));
}

// Quadratic work or recursion per repeat would end in the test's time limit or in a stack overflow.
TEST(Scanner, SurvivesAMegabyteOfAnything) {
    constexpr size_t kSize = 1 << 19;  // Used twice in a path.
    std::vector<std::string> texts;
    for (const char* unit : {"a", "1", ".", "/", "s1a", " s1", "e1e", "[", "a://", "zip://", "%25", "\xFF",
                             "\xF7\xBF\xBF\xBF"}) {
        std::string& text = texts.emplace_back();
        while (text.size() < kSize) {
            text += unit;
        }
    }
    std::string& noise = texts.emplace_back(kSize, '\0');
    std::generate(noise.begin(), noise.end(),
                  [random = std::minstd_rand()]() mutable { return random() % 255 + 1; });

    for (const std::string& text : texts) {
        CScanner scan;
        scan.m_mediaPath = text + "/ s1" + text + ".mkv";
        scan.ScanPath();
        EXPECT_TRUE(scan.m_fileName.ends_with(".mkv")) << text.substr(0, 9);
        EXPECT_TRUE(CScanner::IsEpisodeName("x " + text + " [1]")) << text.substr(0, 9);
        CScanner::ParseDiscTvName(text, scan.m_title, scan.m_season);
    }
}

}  // namespace
