#include <gmock/gmock.h>

#include "metadata/scan/Scanner.h"

namespace {

std::string TitleOf(const std::string& name) {
    std::string title;
    CScanner::ParseMovieTitle(name, title);
    return title;
}

TEST(MovieName, GivesTitleAndYear) {
    const struct {
        const char *name, *title, *year;
    } cases[] = {
        {"The.Lantern.1999.1080p.BluRay.x264", "the lantern", "1999"},
        {"Frost (1995) [1080p]", "frost", "1995"},
        {"Harbour.Lights.Part2.2010", "harbour lights part 2", "2010"},
        {"Élan 灯塔 2004", "Élan 灯塔", "2004"},
        {"1923 (2019)", "1923", "2019"},
        {"2044 A Long Winter 1968", "2044", "1968"},
        {"2044", "2044", ""},
        {"bluray.frost.2009", "", "2009"},
        {"Frost_2009_Extended", "frost 2009 extended", "kept"},
        {"Frost 2100", "frost 2100", "kept"},
        {"", "", "kept"},
    };
    for (const auto& c : cases) {
        std::string title = "old";
        std::string year = "kept";
        CScanner::ParseMovieName(c.name, title, year);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(year, c.year) << c.name;
    }
}

TEST(MovieName, IsCutAtTheFirstNoiseWord) {
    for (const std::string noise :
         {".Blu Ray", " 3D",        "-XviD",   ".H264",   ".DD5.1",    ".AC3",  " d2",
          " Disc 2",  " CD1",       " 576p50", " 25fps",  " 640x360p", ".720p", " 20Mbps",
          ".Title.",  " Chapter12", " Vol",    " DVDScr", " US",       "_bra_"}) {
        EXPECT_EQ(TitleOf("Frost" + noise + " rest"), "frost") << noise;
    }
    EXPECT_EQ(TitleOf("Brave Volunteers"), "brave volunteers");
}

TEST(MovieName, BdAndHdAreNoNoiseInsideAWord) {
    EXPECT_EQ(TitleOf("Abducted 2019"), "abducted");
    EXPECT_EQ(TitleOf("Happy Birthday HDRip"), "happy birthday");
    EXPECT_EQ(TitleOf("Frost.BD25"), "frost");
    EXPECT_EQ(TitleOf("Frost FullHD"), "frost full");
    EXPECT_EQ(TitleOf("Frost FullHD1080p"), "frost full");
    EXPECT_EQ(TitleOf("灯塔HD中字"), "灯塔");
}

// A byte pattern may begin a match inside a character; a cut there would hand the host broken UTF-8.
TEST(MovieName, ACutKeepsCharactersWhole) {
    EXPECT_EQ(TitleOf("灯塔1080p"), "灯塔");
    EXPECT_EQ(TitleOf("Élan·720p.x264"), "Élan·");
    EXPECT_EQ(TitleOf("灯塔.1080p"), "灯塔");
    EXPECT_EQ(TitleOf("frost1080p"), "fros");  // One byte in front of the size, as ever.
}

TEST(MovieName, CleansUp) {
    const std::pair<const char*, const char*> cases[] = {
        {"240131 harbour part3", "harbour part 3"},
        {"240131", ""},
        {"harbour 240131", "harbour 240131"},
        {"r2 unit1234", "r2 unit1234"},
        {"{a}*(b),\t!c\n", "a b c"},
    };
    for (const auto& [name, cleaned] : cases) {
        std::string text = name;
        CScanner::CleanName(text);
        EXPECT_EQ(text, cleaned);
    }
    EXPECT_THAT(CScanner::SplitName(" a b ;; \t;c", ";"), testing::ElementsAre("a b", "c"));
}

}  // namespace
