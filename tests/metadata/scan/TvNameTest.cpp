#include <gmock/gmock.h>

#include "metadata/scan/Scanner.h"

namespace {

constexpr int kKept = -7;

TEST(TvName, NeedsAMarkWithSomethingInFrontOfIt) {
    for (const char* name : {"Tides.S02E05", "Tides_1X02", "Tides pt.IV", "Tides Ep 12", "Tides e7",
                             "Tides Season 2", "Tides [05]", "s01 Tides 1x02", "灯塔s01e02"}) {
        EXPECT_TRUE(CScanner::IsTvShowName(name)) << name;
        EXPECT_TRUE(CScanner::IsEpisodeName(name)) << name;
    }
    for (const char* name : {"", "s01e01", "1x02 Tides s01", "the 100", "Tides 1920x1080", "\xFFs01e01"}) {
        EXPECT_FALSE(CScanner::IsTvShowName(name)) << name;
        EXPECT_FALSE(CScanner::IsEpisodeName(name)) << name;
    }
}

TEST(TvName, OnlyThePathTestKnowsARunOfEpisodes) {
    EXPECT_TRUE(CScanner::IsEpisodeName("/tv/TidesE01E02.mkv"));
    EXPECT_FALSE(CScanner::IsTvShowName("/tv/TidesE01E02.mkv"));
}

TEST(TvName, GivesTitleAndNumbers) {
    const struct {
        const char *name, *title;
        int season, part, episode;
        const char* year = "kept";
    } cases[] = {
        {"The.Tides.S02E05.720p", "the tides", 2, kKept, 5},
        {"Tides.2010.S03E104", "tides", 3, kKept, 104, "2010"},
        {"s01e01", "", 1, kKept, 1},
        {"Tides_Season4_Episode9", "tides", 4, kKept, 9},
        {"Tides.Season 1 Episode 5", "tides", 1, kKept, kKept},
        {"Tides.S01E02E03", "tides", 1, kKept, 3},
        {"Tides.S01E02-E03", "tides", 1, kKept, 2},
        {"tides.season.2.disc.3", "tides", 2, 3, kKept},
        {"Tides.S01.Disk2", "tides", 1, 2, kKept},
        {"Tides S08D09", "tides", 8, 9, kKept},
        {"Low.Tides.12x08.HDTV", "low tides", 12, kKept, 8},
        {"Tides [105]", "tides", 1, kKept, 105},
        {"Tides Ep 12", "tides", kKept, kKept, 12},
        {"the 100", "th", kKept, kKept, 100},
        {"Tides pt.iv", "tides", kKept, kKept, 4},
        {"Tides pt_xxx", "tides", kKept, kKept, -1},
        {"Tides", "tides", kKept, kKept, kKept},
    };
    for (const auto& c : cases) {
        std::string title;
        std::string year = "kept";
        int season = kKept, part = kKept, episode = kKept;
        CScanner::ParseTvShowName(c.name, title, year, season, part, episode);
        EXPECT_THAT(std::tie(title, year, season, part, episode),
                    testing::FieldsAre(c.title, c.year, c.season, c.part, c.episode))
            << c.name;
    }
}

TEST(TvName, DiscNameGivesTitleAndSeason) {
    const struct {
        const char *name, *title;
        int season;
    } cases[] = {
        {"TIDES_SEASON10_D2", "tides", 10},
        {"Tides 2010 3x01", "tides", 3},
        {"Tides [05]", "tides", 1},
        {"Tides Episode12", "tides episode 12", kKept},
    };
    for (const auto& c : cases) {
        std::string title;
        int season = kKept;
        CScanner::ParseDiscTvName(c.name, title, season);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(season, c.season) << c.name;
    }
}

TEST(TvName, ReadsRomanNumeralsUpToTwelve) {
    EXPECT_EQ(CScanner::RomanToNumber("I"), 1);
    EXPECT_EQ(CScanner::RomanToNumber("xii"), 12);
    EXPECT_EQ(CScanner::RomanToNumber("xiii"), -1);
    EXPECT_EQ(CScanner::RomanToNumber(""), -1);
}

}  // namespace
