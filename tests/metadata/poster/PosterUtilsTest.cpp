#include "metadata/poster/PosterUtils.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "tests/support/CapturedLog.h"
#include "tests/support/PosterStandIns.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/TmdbStandIn.h"

using namespace std::string_literals;
using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace posterUtils {
namespace {

using enum TitleKind;

auto TitleYearAndKind(const DiscTitleInfo& info) {
    return std::tuple(info.m_title, info.m_year, info.m_kind);
}

DiscTitleInfo LookUp(const std::string& name, const std::string& discId = "") {
    DiscTitleInfo info;
    LookupDiscTitle(name, discId, info);
    return info;
}

TEST(DiscDescription, GivesTitleYearAndKind) {
    const struct {
        const char* text;
        DiscTitleInfo expected;
    } cases[] = {
        {"<dvdTitle>Salt &amp; Tar &amp;amp; [A] [B]</dvdTitle><movieReleaseYear>1999</movieReleaseYear>",
         {.m_title = "Salt & Tar &amp;", .m_year = "1999", .m_kind = Movie}},
        {"<dvdTitle>Quiet Ferry: The Season 2: Fog [Disc 1]</dvdTitle>",
         {.m_title = "Quiet Ferry", .m_kind = TvShow}},
        {"<dvdTitle>Comet: Return [The Season Cut]</dvdTitle>",
         {.m_title = "Comet: Return", .m_kind = Movie}},
        {"<dvdTitle>Wet Season", {.m_title = "Wet Season", .m_kind = Movie}},
        {"<dvdTitle></dvdTitle>", {.m_kind = Movie}},
        {"<movieReleaseYear>2004</movieReleaseYear>", {.m_year = "2004"}},
    };
    for (const auto& [text, expected] : cases) {
        DiscTitleInfo info{.m_title = "stale"};
        EXPECT_EQ(ParseDiscDescription(text, info), !expected.m_title.empty()) << text;
        EXPECT_EQ(TitleYearAndKind(info), TitleYearAndKind(expected)) << text;
    }
}

class Poster : public testing::Test {
protected:
    CapturedLog m_log;
    DiscServiceStandIn m_discs;
    QuickLookupStandIn m_quick;
    TmdbStandIn m_tmdb;
    const std::string m_key = TmdbStandIn::kApiKey;
    ScopedSettings m_settings{{"CINEDEX_DISC_SERVICE_URL", m_discs.Url()},
                              {"CINEDEX_QUICK_LOOKUP_URL", m_quick.Url()},
                              {"CINEDEX_TMDB_API_URL", m_tmdb.ApiUrl()},
                              {"CINEDEX_TMDB_API_KEYS", m_key + ",unused"}};
};

TEST_F(Poster, AKnownDiscGoesBeforeTheName) {
    EXPECT_EQ(TitleYearAndKind(LookUp("other.mkv", DiscServiceStandIn::kFilmDiscId)),
              std::tuple("The Paper Lighthouse", "2011", Movie));
    EXPECT_EQ(TitleYearAndKind(LookUp("other.mkv", DiscServiceStandIn::kShowDiscId)),
              std::tuple("Tinsel Harbour", "2015", TvShow));
    EXPECT_THAT(m_discs.Requests().at(0).Header("user-agent"), testing::StartsWith("Mozilla/5.0"));

    EXPECT_EQ(LookUp("other.mkv", "12379813738877118345 and more").m_title, "other");
    EXPECT_EQ(m_discs.Requests().back().Param("DVDID"), "ABCDEF01|23456789");

    m_discs.FailWith(HttpAnswer::BreakOff("<dvdTitle>The Pa"));
    EXPECT_EQ(LookUp("other.mkv", DiscServiceStandIn::kFilmDiscId).m_title, "other");
    EXPECT_THAT(m_log.Text(), HasSubstr("warning: Get disc description error!"));
}

TEST_F(Poster, WithoutADiscTheNameIsParsed) {
    EXPECT_EQ(TitleYearAndKind(LookUp(" 【字幕】Marmalade[Crew]Comet.2019.mkv")),
              std::tuple("marmalade comet", "2019", Movie));
    EXPECT_EQ(TitleYearAndKind(LookUp("  .mkv")), std::tuple("", "", Undecided));

    const DiscTitleInfo show = LookUp("Quiet.Ferry.S02E05.mkv");
    EXPECT_EQ(TitleYearAndKind(show), std::tuple("quiet ferry", "", TvShow));
    EXPECT_EQ(std::pair(show.m_season, show.m_episode), std::pair(2, 5));
    EXPECT_EQ(m_discs.ConnectionCount(), 0);
}

TEST_F(Poster, TheQuickLookupJudgesFilmsButNotShows) {
    EXPECT_EQ(SearchMovieBackdropZanto("marmalade comet"), m_quick.Url("/images/quick-comet.jpg"));
    EXPECT_EQ(SearchTvBackdropZanto("quiet ferry"), m_quick.Url("/images/quick-ferry.jpg"));

    const struct {
        const char* answer;
        const char* film;
        const char* show;
    } cases[] = {
        {R"({"dbid":"7","backdrop_path":"b"})", "b", "b"},
        {R"({"qmcode":1,"dbid":"7","backdrop_path":"b"})", "", "b"},
        {R"({"qmcode":0,"dbid":"","backdrop_path":"b"})", "", "b"},
        {R"([{"backdrop_path":"a"},{"backdrop_path":"b"}])", "", "a"},
        {"[]", "", ""},
        {"<html>", "", ""},
    };
    for (const auto& [answer, film, show] : cases) {
        m_quick.FailWith(HttpAnswer::Ok(answer));
        EXPECT_EQ(SearchMovieBackdropZanto("any"), film) << answer;
        EXPECT_EQ(SearchTvBackdropZanto("any"), show) << answer;
    }
}

TEST_F(Poster, TmdbIsAskedInEnglishWithTheFirstKey) {
    EXPECT_EQ(SearchMovieBackdropTmdb("paper lighthouse", "2011"),
              m_tmdb.ImageUrl() + "w1280/lighthouse-wide.jpg");
    EXPECT_THAT(m_tmdb.Targets(), ElementsAre("/3/configuration?api_key=" + m_key,
                                              "/3/search/movie?api_key=" + m_key +
                                                  "&query=paper%20lighthouse&language=en&year=2011"));
    EXPECT_EQ(m_tmdb.ConnectionCount(), 1);

    EXPECT_EQ(SearchTvBackdropTmdb("quiet ferry", ""), m_tmdb.ImageUrl() + "w1280/ferry.jpg");
    EXPECT_THAT(m_tmdb.Targets().back(), testing::EndsWith("&language=en"));
    EXPECT_EQ(SearchMovieBackdropTmdb("paper lighthouse", "1974"), "") << "it has no backdrop";
    EXPECT_EQ(SearchMovieBackdropTmdb("quiet ferry", ""), "");
}

TEST_F(Poster, AYearCannotAddParameters) {
    SearchMovieBackdropTmdb("comet", "19 99&query=other");
    EXPECT_THAT(m_tmdb.Targets().back(), testing::EndsWith("&year=19%2099%26query%3dother"));
}

TEST_F(Poster, AFailingTmdbIsLoggedWithoutTheKey) {
    m_tmdb.FailWith(HttpAnswer::BreakOff());
    EXPECT_EQ(SearchMovieBackdropTmdb("comet", ""), "");
    EXPECT_EQ(m_tmdb.Requests().size(), 1u);
    EXPECT_THAT(m_log.Text(), HasSubstr("post failed, url " + m_tmdb.Url("/3/configuration?api_key=***.")));

    m_tmdb.FailWith(HttpAnswer::Status(502, "<p>No route to /3/search/tv?api_key=" + m_key + "</p>"));
    EXPECT_EQ(SearchTvBackdropTmdb("ferry", ""), "");
    EXPECT_THAT(m_log.Text(), Not(HasSubstr(m_key)));
}

TEST_F(Poster, AServiceThatIsNotConfiguredIsNotAsked) {
    const ScopedSettings none{
        {"CINEDEX_DISC_SERVICE_URL", ""}, {"CINEDEX_QUICK_LOOKUP_URL", ""}, {"CINEDEX_TMDB_API_KEYS", ""}};
    EXPECT_EQ(LookUp("other.mkv", DiscServiceStandIn::kFilmDiscId).m_title, "other");
    EXPECT_EQ(SearchMovieBackdropZanto("marmalade comet"), "");
    EXPECT_EQ(SearchMovieBackdropTmdb("marmalade comet", ""), "");
    EXPECT_EQ(m_tmdb.ConnectionCount(), 0);
    EXPECT_THAT(m_log.Text(), HasSubstr("CINEDEX_DISC_SERVICE_URL"));
    EXPECT_THAT(m_log.Text(), HasSubstr("CINEDEX_QUICK_LOOKUP_URL"));
}

TEST_F(Poster, DownloadGivesAPathOnlyForASavedImage) {
    const std::string url = m_quick.Url("/images/quick-comet.jpg?size=a/b");
    WriteFile("Plakate für/quick-comet.jpg", "earlier");
    EXPECT_EQ(DownloadPoster(url, "Plakate für"), "Plakate für/quick-comet.jpg");
    EXPECT_EQ(ReadFile("Plakate für/quick-comet.jpg"), QuickLookupStandIn::kImage);

    EXPECT_EQ(DownloadPoster(url, ""), "");
    EXPECT_EQ(DownloadPoster(url, "no folder"), "");
    EXPECT_EQ(DownloadPoster(m_quick.Url("/images/missing.jpg"), "Plakate für/"), "");
    EXPECT_THAT(m_log.Text(), HasSubstr("Download file Plakate für/missing.jpg failed!"));
}

TEST_F(Poster, DownloadStaysInsideTheFolder) {
    m_quick.Route("GET", "/*", HttpAnswer::Ok("image"));
    std::filesystem::create_directories("outer/work");
    for (const std::string& path :
         {""s, "/a/"s, "/a/."s, "/a/.."s, "/a\\.."s, "/a/.\xff."s, "/a.jpg\0/b\0"s}) {
        EXPECT_EQ(DownloadPoster(m_quick.Url(path), "outer/work"), "") << path;
    }
    EXPECT_EQ(m_quick.ConnectionCount(), 0);

    EXPECT_EQ(DownloadPoster(m_quick.Url("/a/..\\..\\up.jpg"), "outer/work"), "outer/work/up.jpg");
    EXPECT_EQ(DownloadPoster(m_quick.Url("/..%2fup.jpg"), "outer/work"), "outer/work/..%2fup.jpg");
    EXPECT_FALSE(std::filesystem::exists("outer/up.jpg"));
}

}  // namespace
}  // namespace posterUtils
