// The twelve search and scrape operations, as a host sees them.

#include <gmock/gmock.h>

#include <filesystem>
#include <regex>

#include "api/ICinedexAPI.h"
#include "base/utils/JsonReader.h"
#include "base/utils/StringUtils.h"
#include "tests/support/Files.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/MetadataServices.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"

using namespace testing;
using namespace testsupport;
using namespace zantobase;

namespace {

using Api = ICinedexAPI;
using Operation = const char* (Api::*)(const char*);

CJsonValue Json(const std::string& text) {
    return CJsonReader::Parse(text);
}

// Gives the paths in the order of the requests and without their queries, so that a test can pin
// which resources were asked for without repeating key and language. Targets() is for tests that
// care about the query.
std::vector<std::string> Paths(const HttpStandIn& service) {
    std::vector<std::string> paths;
    std::ranges::transform(service.Requests(), back_inserter(paths), &HttpRequest::path);
    return paths;
}

std::vector<int64_t> EpisodeNumbers(const std::string& answer) {
    std::vector<int64_t> numbers;
    // The parsed document is named in the loop's first part so that it lives as long as the loop.
    // As a temporary inside the range expression it could be gone before the first element is
    // read.
    for (const CJsonValue tv = Json(answer); const CJsonValue& episode : tv["tvInfo"]["episode"].Elements()) {
        numbers.push_back(episode["iEpisode"].AsInteger());
    }
    return numbers;
}

/// The pieces that several answers share. A piece may name those after it.
constexpr std::pair<const char*, const char*> kPieces[] = {
    {"$HARBOUR", R"("tv":{"backdrop":"IMG/w1280/harbour-wide.jpg",
        "cast":[{"name":"Ada Quill","order":0,"role":"Keeper","thumb":"IMG/w185/quill.jpg"},$POSTMAN],
        "country":[{"certification":"","name":"GB","primary":false,"releaseDate":""},
                   {"certification":"","name":"IE","primary":false,"releaseDate":""}],
        $TMDB_CREW,"genre":[{"id":35,"name":"Comedy"}],"id":201,
        "overview":"A fishing town lives on decorations.","poster":"IMG/w500/harbour.jpg",
        "releaseDate":"2015","strMediaId":"tmdb_201","strMediaSource":"tmdb","title":"Tinsel Harbour",
        "vote_average":8.25})"},
    {"$STREET", R"("tv":{"backdrop":"http://img.example/street-wide.jpg",$QMDB_CAST,
        "country":[{"certification":"","name":"CN","primary":false,"releaseDate":""}],
        $QMDB_CREW,"genre":[{"id":18,"name":"Drama"}],"id":0,"overview":"Nine shops, one night.",
        "poster":"http://img.example/street.jpg","releaseDate":"2012","strMediaId":"s208",
        "strMediaSource":"qmdb","title":"Lantern Street","vote_average":7.75})"},
    {"$EMPTY_SEASON", R"("season":{
        "backdrop":"","iSeason":0,"overview":"","poster":"","releaseDate":"","title":""})"},
    {"$POSTMAN", R"({"name":"Bo Lindqvarn","order":1,"role":"Postman","thumb":""})"},
    {"$TMDB_CREW", R"("crew":[{"job":"Director","name":"Cy Marrow","thumb":"IMG/w185/marrow.jpg"}])"},
    {"$QMDB_CAST", R"("cast":[
        {"name":"Mei Tarrow","order":0,"role":"Pilot","thumb":"dmm/img.example/mei.jpg"}])"},
    {"$QMDB_CREW", R"("crew":[
        {"job":"Director","name":"Jun Ferro","thumb":""},{"job":"Writer","name":"Ola Brisk","thumb":""}])"},
};

/// An expected answer, with its pieces put in and its lines joined.
std::string Compact(std::string text) {
    // One pass in table order is enough because a piece names only later ones: $HARBOUR brings in
    // $POSTMAN and $TMDB_CREW, which are replaced further down. A piece moved above its user would
    // stay in the text as a bare name, and so would the end of a name that begins with an earlier
    // piece's name.
    for (const auto& [name, piece] : kPieces) {
        StringUtils::Replace(text, name, piece);
    }
    // Only a line break and the spaces after it go, so spaces within a line survive. A text value
    // must therefore not be wrapped over two lines.
    return std::regex_replace(text, std::regex("\n *"), "");
}

// Answers are compared as whole texts, so the members have to stand in the order the library
// writes them, which is alphabetical here. The table of pieces is constexpr and so is ready before
// this constant is built.
const std::string kLighthouse = Compact(R"({"movieInfo":{"backdrop":"IMG/w1280/lighthouse-wide.jpg",
    "cast":[{"name":"Ada Quill","order":0,"role":"Keeper","thumb":"IMG/w185/quill.jpg"},$POSTMAN],
    "country":[{"certification":"U","name":"FR","primary":true,"releaseDate":"2011-03-18"},
               {"certification":"PG","name":"US","primary":false,"releaseDate":""}],
    $TMDB_CREW,"genre":[{"id":18,"name":"Drama"},{"id":14,"name":"Fantasy"}],"mpaa":"",
    "originalTitle":"Le Phare de papier","overview":"A keeper folds a new lighthouse after every storm.",
    "poster":"IMG/w500/lighthouse.jpg","rating":7.5,"releaseDate":"2011","runtime":104,
    "strMediaId":"tmdb_101","strMediaSource":"tmdb","title":"The Paper Lighthouse"}})");

// The same film in the metadata service's form. The scrape gives the whole release date,
// 2008-06-13, where the search in a later test lists only the year 2008.
const std::string kMonsoon = Compact(R"({"movieInfo":{"backdrop":"http://img.example/monsoon-wide.jpg",
    $QMDB_CAST,"country":[{"certification":"","name":"Japan","primary":false,"releaseDate":""}],$QMDB_CREW,
    "genre":[{"id":12,"name":"Adventure"}],"mpaa":"","originalTitle":"銅の雨","overview":"It rains coins.",
    "poster":"http://img.example/monsoon.jpg","rating":6.5,"releaseDate":"2008-06-13","runtime":117,
    "strMediaId":"m4417","strMediaSource":"qmdb","title":"Copper Monsoon"}})");

class Scrape : public Test, protected MetadataServices {
protected:
    /// The answer to the given members of "params", with "IMG/" for the image server's address.
    std::string Call(Operation operation, const std::string& params, const std::string& language = "en") {
        // After a Call the recorded requests are those of that Call alone. A test that looks at
        // both services after several calls sees only what the last one asked.
        tmdb.ClearRequests();
        qmdb.ClearRequests();
        // The params are spliced in as they stand, after the language: "name":"velvet" becomes
        // {"params":{"language":"en","name":"velvet"}}. They have to be valid JSON members, and at
        // least one is needed, since a comma precedes them.
        const std::string request = R"({"params":{"language":")" + language + "\"," + params + "}}";
        std::string answer = (Cinedex().*operation)(request.c_str());
        StringUtils::Replace(answer, tmdb.ImageUrl(), "IMG/");
        return answer;
    }

    /// Loads the library at the first call, so that a test can change the settings before.
    Api& Cinedex() { return (m_library ? *m_library : m_library.emplace()).Cinedex(); }

    /// The whole debug log of `work`.
    std::string LogOf(const std::function<void()>& work) {
        // The folder and the name given here make the file scrape.log, which is read only after
        // Uninit. Tests that do not use this helper run without any Init.
        Cinedex().Init(Here().c_str(), (Here() + "/").c_str(), "scrape", "", "");
        work();
        Cinedex().Uninit();
        return ReadFile(Here("scrape.log"));
    }

private:
    // Empty until the first Cinedex(), so settings have to be in place before the first Call or
    // LogOf of a test.
    std::optional<LoadedLibrary> m_library;
};

TEST_F(Scrape, SearchesListTmdbsCandidates) {
    // Both candidates have the same title and are told apart by id and year. Members that TMDB
    // leaves out come back as empty texts rather than being dropped.
    EXPECT_EQ(Call(&Api::SearchMovie, R"("name":"paper light")"), Compact(R"({"movieInfoList":[
        {"backdrop":"IMG/w1280/lighthouse-wide.jpg","id":101,"poster":"IMG/w500/lighthouse.jpg",
         "releaseDate":"2011","runtime":0,"strMediaId":"tmdb_101","strMediaSource":"tmdb",
         "title":"The Paper Lighthouse"},
        {"backdrop":"","id":102,"poster":"","releaseDate":"1974","runtime":0,"strMediaId":"tmdb_102",
         "strMediaSource":"tmdb","title":"The Paper Lighthouse"}]})"));

    EXPECT_EQ(Call(&Api::SearchTv, R"("name":"Quiet Ferry","year":2020)", "de"), Compact(R"({"tvInfoList":[
        {"backdrop":"IMG/w1280/ferry.jpg","id":202,"poster":"","releaseDate":"2020","runtime":0,
         "strMediaId":"tmdb_202","strMediaSource":"tmdb","title":"Quiet Ferry"}]})"));
    // The whole target is pinned, so the order of the query's members counts as well as their
    // values. The year was given as a number here, and the space in the name becomes %20.
    EXPECT_THAT(tmdb.Targets(),
                ElementsAre(std::string("/3/search/tv?api_key=") + TmdbStandIn::kApiKey +
                            "&append_to_response=releases&language=de&query=Quiet%20Ferry&year=2020"));
}

TEST_F(Scrape, SearchesAskTheMetadataServiceOnlyWhenTmdbGivesNoAnswer) {
    // TMDB does answer here, with an empty list. That counts as an answer, so the metadata service
    // is left alone although it has this very film, as the search after the stop shows.
    EXPECT_EQ(Call(&Api::SearchMovie, R"("name":"monsoon")"), R"({"movieInfoList":null})");
    EXPECT_THAT(qmdb.Requests(), IsEmpty());
    EXPECT_EQ(Call(&Api::SearchTv, R"("name":"lantern")"), R"({"tvInfoList":null})");
    EXPECT_THAT(qmdb.Requests(), IsEmpty());

    // From here on TMDB cannot be reached, which is the case that sends a search on to the
    // metadata service.
    tmdb.Stop();
    EXPECT_EQ(Call(&Api::SearchMovie, R"("name":"monsoon")", "zh"), Compact(R"({"movieInfoList":[
        {"backdrop":"http://img.example/monsoon-wide.jpg","id":0,"poster":"http://img.example/monsoon.jpg",
         "releaseDate":"2008","runtime":117,"strMediaId":"m4417","strMediaSource":"qmdb",
         "title":"Copper Monsoon"}]})"));
    // The host's zh goes out as zh-CN. No year was given, and the placeholder for it is sent as it
    // stands.
    EXPECT_THAT(qmdb.Targets(), ElementsAre(std::string("/v1/movie/search?l=zh-CN&q=monsoon&y={year}&t=") +
                                            QmdbStandIn::kToken + "&c=ms&v=1.0.0"));
    // The show is from 2012 and is listed although 1900 was asked for, so this search does not
    // drop a candidate for its year.
    EXPECT_THAT(Call(&Api::SearchTv, R"("name":"lantern","year":"1900")"),
                HasSubstr(R"("strMediaId":"s208")"));
}

TEST_F(Scrape, AvTitlesComeFromTheMetadataServiceAlone) {
    // The listed and the scraped title differ only in the members before poster, so both expected
    // answers can share this end. It closes the title's own object, and the users add the outer
    // braces.
    const std::string tail = Compact(R"("poster":"http://img.example/velvet.jpg","releaseDate":"2016",
        "runtime":120,"strMediaId":"VE-042","strMediaSource":"qmdb","title":"Velvet Evening"})");
    const std::string velvet = R"({"avInfo":{"backdrop":"","overview":"A slow night in.",)" + tail + "}";

    EXPECT_EQ(Call(&Api::SearchAv, R"("name":"velvet")"), R"({"avInfoList":[{"backdrop":"",)" + tail + "]}");
    EXPECT_EQ(Call(&Api::ScrapeAvByPath, R"("path":"/films/Velvet.Evening.2016.mkv")", "ja"), velvet);
    EXPECT_EQ(Call(&Api::ScrapeAvByName, R"("name":"velvet","year":"2016")"), velvet);
    // Unlike the search for the show above, a scrape by name holds the title to its year: 2016
    // finds it and 2017 does not.
    EXPECT_EQ(Call(&Api::ScrapeAvByName, R"("name":"velvet","year":"2017")"), R"({"avInfo":null})");
    EXPECT_THAT(tmdb.Requests(), IsEmpty());

    // Found, but the service has no file in this language.
    EXPECT_EQ(Call(&Api::ScrapeAvByName, R"("name":"velvet")", "fr"), R"({"avInfo":null})");
    // The title is found by the search, and then its file is asked for. For fr the path keeps the
    // placeholder, where zh puts zh-CN into the file name of a film.
    EXPECT_THAT(Paths(qmdb), ElementsAre("/v1/av/search", EndsWith("/VE-042_{language}.json")));
}

TEST_F(Scrape, FilmFromTmdbByPathNameAndId) {
    EXPECT_EQ(Call(&Api::ScrapeMovieByPath, R"("path":"/films/The.Paper.Lighthouse.2011.1080p.x264.mkv")"),
              kLighthouse);
    // After a search the credits are fetched before the film itself. By id the order is the other
    // way round, as the second check shows, so neither list can be reused for the other.
    EXPECT_THAT(Paths(tmdb), ElementsAre("/3/search/movie", "/3/movie/101/credits", "/3/movie/101"));
    EXPECT_THAT(qmdb.Requests(), IsEmpty());

    // For the tmdb source the number in id decides. The strMediaId names another title on purpose
    // and must not be followed.
    EXPECT_EQ(Call(&Api::ScrapeMovieById, R"("strMediaSource":"tmdb","id":101,"strMediaId":"tmdb_103")"),
              kLighthouse);
    EXPECT_THAT(Paths(tmdb), ElementsAre("/3/movie/101", "/3/movie/101/credits"));

    // No candidate is from 1976. The film of 1974 is two years away and the one of 2011 is
    // thirty-five, and the nearer one is expected.
    EXPECT_THAT(Call(&Api::ScrapeMovieByName, R"("name":"Paper Lighthouse","year":1976)"),
                HasSubstr("tmdb_102"));
}

TEST_F(Scrape, DiscInAFolderThatCanBeEnteredButNotListedTakesNoYearFromItsParent) {
    REQUIRE_ROOT("a scrape as another user");
    // The disc's own name has no year, which leads to the film of 2011. The year in the parent's
    // name would lead to tmdb_102 instead, so the answer tells which name was used.
    const std::string disc = Here("All.Films.1974.1080p/Paper Lighthouse");
    WriteFile(disc + "/VIDEO_TS/VIDEO_TS.IFO");
    // Others may look up names in the disc's folder but not list it, so VIDEO_TS can be found only
    // by asking for it directly.
    std::filesystem::permissions(disc, std::filesystem::perms{0711});
    Cinedex();  // loaded before the fork
    // Root may list any folder, so an ordinary user has to try. Taken for a file, it would have the year of
    // its parent, and be the telling of 1974.
    EXPECT_TRUE(RunAsNobody(
        [&] { return Call(&Api::ScrapeMovieByPath, R"("path":")" + disc + "\"") == kLighthouse; }));
}

TEST_F(Scrape, FilmThatTmdbLacksComesFromTheMetadataService) {
    // Once the JSON is read the path has single backslashes, so this also covers a Windows path
    // whose folder must not end up in the title. TMDB lacks the film, and the metadata service is
    // asked in turn.
    EXPECT_EQ(Call(&Api::ScrapeMovieByPath, R"json("path":"D:\\Films\\Copper Monsoon (2008).mkv")json", "zh"),
              kMonsoon);
    EXPECT_THAT(Paths(qmdb), ElementsAre("/v1/movie/search", EndsWith("/m4417_zh-CN.json")));
    // For the qmdb source strMediaId decides, and the id of a TMDB film beside it is ignored. TMDB
    // is not asked at all, neither before nor after.
    EXPECT_EQ(Call(&Api::ScrapeMovieById, R"("strMediaSource":"qmdb","id":101,"strMediaId":"m4417")"),
              kMonsoon);
    EXPECT_THAT(tmdb.Requests(), IsEmpty());

    EXPECT_EQ(Call(&Api::ScrapeMovieByName, R"("name":"Nobody Made This")"), R"({"movieInfo":null})");
    // TMDB has a Marmalade Comet, which a later test scrapes by name. The word sample in the file
    // name is what makes this path find nothing.
    EXPECT_EQ(Call(&Api::ScrapeMovieByPath, R"("path":"/films/Marmalade Comet sample.mkv")"),
              R"({"movieInfo":null})");
}

TEST_F(Scrape, FilmSurvivesMissingCreditsAndMembersOfTheWrongType) {
    // The film must survive this: failed credits only leave cast and crew empty.
    tmdb.Route("GET", "/3/movie/103/credits", HttpAnswer::Status(500));
    // Members of another type are converted where that makes sense and are otherwise empty: the
    // title 7 becomes "7" and "91 min" becomes 91, while a list as overview gives an empty text.
    // The score 6.8 is held as a float, whose nearest value is 6.80000019073486328125, and the
    // answer shows it with twenty significant digits.
    tmdb.Route("GET", "/3/movie/103",
               HttpAnswer::Ok(R"({"id":"103","title":7,"runtime":"91 min","vote_average":6.8,
        "overview":[],"genres":"abc","releases":{"countries":{"a":1}},"belongs_to_collection":3})"));
    EXPECT_EQ(Call(&Api::ScrapeMovieByName, R"("name":"Marmalade Comet")"), Compact(R"({"movieInfo":{
        "backdrop":"","cast":[],"country":[],"crew":[],"genre":[],"mpaa":"","originalTitle":"","overview":"",
        "poster":"","rating":6.8000001907348632812,"releaseDate":"0","runtime":91,"strMediaId":"tmdb_103",
        "strMediaSource":"tmdb","title":"7"}})"));
}

TEST_F(Scrape, AnswerThatBrokeOffOrIsNoObjectIsAFailedRequest) {
    // The first answer is complete JSON on a connection that breaks off, so it would pass if only
    // the body were looked at. The others are a body cut in the middle, a web page, JSON that is
    // not an object, and nothing at all.
    const HttpAnswer broken[] = {
        HttpAnswer::BreakOff(R"({"id":103,"title":"Whole so far"})"),
        HttpAnswer::Raw("HTTP/1.0 200 OK\r\n\r\n{\"id\":103,\"results\":["),
        HttpAnswer::Ok("<html>Please sign in</html>", "text/html"),
        HttpAnswer::Ok("[]"),
        HttpAnswer::Ok(""),
    };
    for (const HttpAnswer& answer : broken) {
        SCOPED_TRACE(answer.body);
        // The search is set again in each round because the round before ended by breaking it.
        tmdb.Route("GET", "/3/search/movie", HttpAnswer::Ok(R"({"results":[{"id":103}]})"));
        tmdb.Route("GET", "/3/movie/103", answer);
        // TMDB's search still names film 103, and only fetching it fails. Getting the monsoon film
        // therefore proves that the metadata service was asked next.
        EXPECT_EQ(Call(&Api::ScrapeMovieByName, R"("name":"Copper Monsoon")"), kMonsoon);
        // An id belongs to one service, so there is no other to turn to and the answer is empty.
        EXPECT_EQ(Call(&Api::ScrapeMovieById, R"("strMediaSource":"tmdb","id":103)"), "");

        tmdb.Route("GET", "/3/search/movie", answer);
        // A broken search counts as no answer, unlike an empty list of results, so here the
        // metadata service is asked.
        EXPECT_THAT(Call(&Api::SearchMovie, R"("name":"Copper Monsoon")"), HasSubstr("m4417"));

        // The failure has to be used up within this round, because the next one needs the metadata
        // service to work again.
        qmdb.FailWith(answer, 1);
        EXPECT_EQ(Call(&Api::ScrapeMovieById, R"("strMediaSource":"qmdb","strMediaId":"m4417")"), "");
    }
}

TEST_F(Scrape, AnswerWithoutTheTitlesIdIsAFailedRequest) {
    // What a gateway may send with status 200 in place of the title.
    const HttpAnswer error =
        HttpAnswer::Ok(R"({"success":false,"status_code":34,"status_message":"Not found."})");
    // TMDB finds these titles, and then cannot give them: the metadata service is asked next.
    tmdb.Route("GET", "/3/search/movie", HttpAnswer::Ok(R"({"results":[{"id":103}]})"));
    // These searches give the same id whatever name is asked for. So TMDB finds a show for Lantern
    // Street too, and it is the fetch of show 201 that has to fail.
    tmdb.Route("GET", "/3/search/tv", HttpAnswer::Ok(R"({"results":[{"id":201}]})"));
    // What follows the failure depends on the operation. By name a film or a show goes on to the
    // metadata service, by id the answer is the empty text, and an AV title has no second service
    // and gets its null member.
    const struct {
        Operation operation;
        const char* params;
        HttpStandIn& service;
        std::string path;
        std::string answer;
    } cases[] = {
        {&Api::ScrapeMovieByName, R"("name":"Copper Monsoon")", tmdb, "/3/movie/103", kMonsoon},
        {&Api::ScrapeTvByName, R"("name":"Lantern Street")", tmdb, "/3/tv/201",
         Compact(R"({"tvInfo":{$EMPTY_SEASON,$STREET}})")},
        {&Api::ScrapeMovieById, R"("strMediaSource":"tmdb","id":101)", tmdb, "/3/movie/101", ""},
        {&Api::ScrapeTvById, R"("strMediaSource":"tmdb","id":202)", tmdb, "/3/tv/202", ""},
        {&Api::ScrapeTvSeasonById, R"("strMediaSource":"tmdb","id":201,"iSeason":1)", tmdb, "/3/tv/201", ""},
        {&Api::ScrapeMovieById, R"("strMediaSource":"qmdb","strMediaId":"m4417")", qmdb,
         QmdbStandIn::FilePath("movie", "m4417", "en"), ""},
        {&Api::ScrapeTvSeasonById, R"("strMediaSource":"qmdb","strMediaId":"s208","iSeason":1)", qmdb,
         QmdbStandIn::FilePath("tv", "s208", "en"), ""},
        {&Api::ScrapeAvByName, R"("name":"velvet")", qmdb, QmdbStandIn::FilePath("av", "VE-042", "en"),
         R"({"avInfo":null})"},
    };
    const std::string log = LogOf([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.params);
            // The error replaces the good answer for the rest of the test, so the order of the
            // cases matters: a title that one case needs whole must not have been broken by an
            // earlier one.
            c.service.Route("GET", c.path, error);
            EXPECT_EQ(Call(c.operation, c.params), c.answer);
            // Without this a case could pass because the operation never reached the broken
            // answer.
            EXPECT_THAT(Paths(c.service), Contains(c.path));
        }
    });
    // The operations by id answer with an empty text only, so the log is where the title that
    // failed is named.
    EXPECT_THAT(log, AllOf(HasSubstr("ScraperMovie: fail tmdbMovieId[101]"),
                           HasSubstr("ScraperTvshow: fail tmdbTvId[202]")));
}

TEST_F(Scrape, ShowFromTmdbHasTheRequestedSeasonNotTheOneInItsName) {
    // The name says season 4, episode 5, and the members beside the path say season 1, episode 2.
    // The members win, and the name serves only to find the show.
    const std::string answer =
        Call(&Api::ScrapeTvByPath, R"("path":"/tv/Tinsel.Harbour.S04E05.mkv","iSeason":1,"iEpisodes":[2])");
    EXPECT_EQ(answer, Compact(R"({"tvInfo":{"episode":[{"backdrop":"",
        "cast":[{"name":"Ada Quill","order":0,"role":"Guest 2","thumb":"IMG/w185/quill.jpg"},$POSTMAN],
        $TMDB_CREW,"iEpisode":2,"iSeason":1,"overview":"The water rises.","poster":"IMG/w500/tide2.jpg",
        "releaseDate":"2016","runtime":0,"title":"Tide 2"}],
        "season":{"backdrop":"","iSeason":1,"overview":"Boats come in.","poster":"IMG/w500/season.jpg",
        "releaseDate":"2015","title":"Season 1"},$HARBOUR}})"));
    // Show, season and episode are fetched in this order, each with credits of its own: one search
    // and three pairs make seven requests. Only for the show do the credits come first.
    EXPECT_THAT(Paths(tmdb),
                ElementsAre("/3/search/tv", "/3/tv/201/credits", "/3/tv/201", "/3/tv/201/season/1",
                            "/3/tv/201/season/1/credits", "/3/tv/201/season/1/episode/2",
                            "/3/tv/201/season/1/episode/2/credits"));
}

TEST_F(Scrape, ShowThatTmdbLacksComesFromTheMetadataService) {
    // The numbering 1x02 has to be cut from the name as well, or the service would not find the
    // show under what is left.
    const std::string answer =
        Call(&Api::ScrapeTvByPath, R"("path":"/tv/Lantern Street 1x02.mkv","iSeason":1,"iEpisodes":[2])");
    EXPECT_EQ(answer, Compact(R"({"tvInfo":{"episode":[{"backdrop":"",$QMDB_CAST,$QMDB_CREW,
        "iEpisode":2,"iSeason":1,"overview":"A light goes out.","poster":"dmm/img.example/lamp2.jpg",
        "releaseDate":"2013","runtime":0,"title":"Lamp 2"}],
        "season":{"backdrop":"","iSeason":1,"overview":"The shops open.",
        "poster":"http://img.example/street1.jpg","releaseDate":"2012","title":"Season 1"},$STREET}})"));
}

TEST_F(Scrape, EpisodesComeInTheRequestedOrderUpToTheFirstMissingOne) {
    for (const std::string show : {"Tinsel.Harbour", "Lantern.Street"}) {
        SCOPED_TRACE(show);
        const std::string params = R"("path":"/tv/)" + show + R"(.S01E01.mkv","iSeason":1)";
        // Episode 99 does not exist and ends the list, so the second 2 after it is never reached:
        // [2,1,99,2] gives 2 and 1. One show comes from TMDB and the other from the metadata
        // service, and both have to behave alike.
        EXPECT_THAT(EpisodeNumbers(Call(&Api::ScrapeTvByPath, params + R"(,"iEpisodes":[2,1,99,2])")),
                    ElementsAre(2, 1));
        // With no episodes requested the member episode is missing altogether rather than empty.
        // It would stand before season, so the beginning of the answer is enough to tell.
        EXPECT_THAT(Call(&Api::ScrapeTvByPath, params),
                    StartsWith(R"({"tvInfo":{"season":{"backdrop":"","iSeason":1,)"));
    }
}

TEST_F(Scrape, SpecialsAreSeasonZeroAndMayBeginWithEpisodeZero) {
    // Zero is a real season and a real episode here. Code that takes zero for "not given" would
    // lose both.
    const std::string answer =
        Call(&Api::ScrapeTvByPath, R"("path":"/tv/Tinsel.Harbour.S00E00.mkv","iSeason":0,"iEpisodes":[0])");
    EXPECT_THAT(answer, AllOf(HasSubstr("Specials"), HasSubstr("Guest 0")));
    EXPECT_THAT(Paths(tmdb), Contains("/3/tv/201/season/0/credits"));
    // A scrape by name gives no season, and season zero is then the default.
    EXPECT_THAT(Call(&Api::ScrapeTvByName, R"("name":"Tinsel Harbour")"), HasSubstr("Specials"));
}

TEST_F(Scrape, ShowWithoutSpecialsIsAnsweredWithAnEmptySeason) {
    // Season zero is the default and this show has none. The show still counts as found, with an
    // empty season, so the metadata service is not asked.
    const std::string ferry = Call(&Api::ScrapeTvByName, R"("name":"Quiet Ferry")");
    EXPECT_THAT(ferry, AllOf(StartsWith(Compact(R"({"tvInfo":{$EMPTY_SEASON)")), HasSubstr("tmdb_202")));
    EXPECT_THAT(qmdb.Requests(), IsEmpty());
    // Neither a missing iSeason nor a requested episode changes the outcome: the season is again
    // zero, and no episode member appears.
    EXPECT_EQ(Call(&Api::ScrapeTvByPath, R"("path":"/tv/Quiet.Ferry.S00E01.mkv","iEpisodes":[1])"), ferry);
    EXPECT_EQ(Call(&Api::ScrapeTvByName, R"("name":"Lantern Street")"),
              Compact(R"({"tvInfo":{$EMPTY_SEASON,$STREET}})"));

    for (const std::string show : {"Quiet.Ferry", "Lantern.Street"}) {
        for (const char* season : {"2", "-1"}) {
            // Only a missing season zero is forgiven. For any other season that does not exist,
            // negative numbers included, the whole answer is null, even though the show itself is
            // known.
            EXPECT_EQ(
                Call(&Api::ScrapeTvByPath, R"("path":"/tv/)" + show + R"(.S02E01.mkv","iSeason":)" + season),
                R"({"tvInfo":null})");
        }
    }
}

TEST_F(Scrape, ShowByIdKeepsTheLanguageOfTheCallBefore) {
    // This search is made only to leave de behind as the language of the last call.
    Call(&Api::SearchMovie, R"("name":"comet")", "de");
    EXPECT_EQ(Call(&Api::ScrapeTvById, R"("strMediaSource":"tmdb","id":201)", "fr"),
              Compact(R"({"tvInfo":{$EMPTY_SEASON,$HARBOUR}})"));
    // The fr handed to ScrapeTvById has no effect: both its requests still carry de.
    EXPECT_THAT(tmdb.Targets(), ElementsAre(EndsWith("&language=de"), EndsWith("&language=de")));

    // Call would put a language in, so the library is called directly. Leaving the language out
    // does not keep the old one but makes it empty. The requests are not cleared this way, hence
    // the look at the last one.
    Cinedex().SearchTv(R"({"params":{"name":"ferry"}})");
    EXPECT_THAT(tmdb.Targets().back(), HasSubstr("&language=&"));
}

TEST_F(Scrape, FilmAndSeasonByIdAskInTheLanguageTheyAreGiven) {
    const std::pair<Operation, const char*> cases[] = {
        {&Api::ScrapeMovieById, R"("strMediaSource":"tmdb","id":101)"},
        {&Api::ScrapeTvSeasonById, R"("strMediaSource":"tmdb","id":201,"iSeason":1)"},
    };
    for (const auto& [operation, params] : cases) {
        // A different language is set first, so that one kept from an earlier call would show up
        // in the requests.
        Call(&Api::SearchMovie, R"("name":"comet")", "de");
        // An empty list of targets would satisfy Each, so the scrape has to be seen to succeed
        // first.
        EXPECT_THAT(Call(operation, params, "fr"), Not(IsEmpty())) << params;
        EXPECT_THAT(tmdb.Targets(), Each(HasSubstr("&language=fr"))) << params;
    }
}

TEST_F(Scrape, SeasonByIdHasAllItsEpisodes) {
    const std::string harbour =
        Call(&Api::ScrapeTvSeasonById, R"("strMediaSource":"tmdb","id":201,"iSeason":1)");
    EXPECT_THAT(EpisodeNumbers(harbour), ElementsAre(1, 2, 3));
    // The guests come before the season's title because the members are in alphabetical order,
    // episode before season, and the episodes themselves are in the order of their numbers.
    EXPECT_THAT(harbour,
                AllOf(ContainsRegex("Guest 1.*Guest 2.*Guest 3.*Season 1"), HasSubstr(Compact("$HARBOUR"))));
    // Show and season take two requests each, which leaves three for the three episodes. Fetching
    // each episode and its credits separately, as a scrape by path does, would take six and make
    // ten in all.
    EXPECT_EQ(tmdb.Requests().size(), 7u);
    // All requests have to share one connection; a new one for each would make this seven.
    EXPECT_EQ(tmdb.ConnectionCount(), 1);

    const std::string street =
        Call(&Api::ScrapeTvSeasonById, R"("strMediaSource":"qmdb","strMediaId":"s208","iSeason":1)");
    EXPECT_THAT(EpisodeNumbers(street), ElementsAre(1, 2));
    // An episode without any cast or crew is still listed, with both members empty.
    EXPECT_THAT(street, AllOf(HasSubstr(R"("cast":[],"crew":[],"iEpisode":1,)"),
                              HasSubstr("http://img.example/lamp1.jpg"), HasSubstr(Compact("$STREET"))));
}

TEST_F(Scrape, ByIdAnswersTheEmptyTextForAnUnknownSourceTitleOrSeason) {
    // The source is matched with its case, so TMDB is unknown where tmdb is not, and a missing
    // source has no default. A missing season zero is a failure here, unlike in a scrape by name.
    // ScrapeTvById gives nothing for s208, which the scrape of a season by id does find.
    const std::pair<Operation, const char*> cases[] = {
        {&Api::ScrapeMovieById, R"("strMediaSource":"TMDB","id":101)"},
        {&Api::ScrapeMovieById, R"("strMediaSource":"tmdb","id":999)"},
        {&Api::ScrapeMovieById, R"("strMediaSource":"qmdb","strMediaId":"m999")"},
        {&Api::ScrapeTvById, R"("strMediaSource":"tmdb","id":999)"},
        {&Api::ScrapeTvById, R"("strMediaSource":"qmdb","strMediaId":"s208","id":201)"},
        {&Api::ScrapeTvSeasonById, R"("id":201,"iSeason":1)"},
        {&Api::ScrapeTvSeasonById, R"("strMediaSource":"tmdb","id":999,"iSeason":1)"},
        {&Api::ScrapeTvSeasonById, R"("strMediaSource":"tmdb","id":202,"iSeason":0)"},
        {&Api::ScrapeTvSeasonById, R"("strMediaSource":"qmdb","strMediaId":"s208","iSeason":0)"},
    };
    for (const auto& [operation, params] : cases) {
        EXPECT_EQ(Call(operation, params), "") << params;
    }
}

TEST_F(Scrape, UnusableInputGetsTheDefaultAnswer) {
    // The search and the path or name operations answer an object whose one member is null, so a
    // host can always parse it. The operations by id answer the empty text, which is not JSON.
    const std::pair<Operation, const char*> operations[] = {
        {&Api::SearchMovie, R"({"movieInfoList":null})"},
        {&Api::SearchTv, R"({"tvInfoList":null})"},
        {&Api::SearchAv, R"({"avInfoList":null})"},
        {&Api::ScrapeMovieByPath, R"({"movieInfo":null})"},
        {&Api::ScrapeMovieByName, R"({"movieInfo":null})"},
        {&Api::ScrapeAvByPath, R"({"avInfo":null})"},
        {&Api::ScrapeAvByName, R"({"avInfo":null})"},
        {&Api::ScrapeTvByPath, R"({"tvInfo":null})"},
        {&Api::ScrapeTvByName, R"({"tvInfo":null})"},
        {&Api::ScrapeMovieById, ""},
        {&Api::ScrapeTvById, ""},
        {&Api::ScrapeTvSeasonById, ""},
    };
    // That is 2,097,152 opening brackets. A parser that calls itself for each level without a
    // limit would run out of stack.
    const std::string deep(2 << 20, '[');
    // The source is valid on purpose, so that the operations by id get as far as the id, and 1e99
    // fits no integer type.
    const char* const wrongTypes = R"({"params":{"name":{},"path":[],"year":true,"language":1,"iSeason":"x",
        "iEpisodes":{"a":1},"id":1e99,"strMediaSource":"tmdb"}})";
    const char* const inputs[] = {nullptr, "not json", R"({"params":[1]})", wrongTypes, deep.c_str()};
    for (const auto& [operation, answer] : operations) {
        for (const char* input : inputs) {
            // The inputs go in directly, since Call would wrap them in a valid request. The
            // message is cut to 40 characters, as the deep text would otherwise flood the output,
            // and a null is turned into an empty text first.
            EXPECT_STREQ((Cinedex().*operation)(input), answer)
                << StringUtils::Left(StringUtils::OrEmpty(input), 40);
        }
    }
}

TEST_F(Scrape, MegabytesOfTitlePathOrIdFindNothing) {
    // The quotes belong to the value, so the text can follow a colon as it is. In the case of
    // iEpisodes it stands where a list is expected, and there is no path at all.
    const std::string text = '"' + std::string(2 << 20, 'x') + '"';
    EXPECT_EQ(Call(&Api::SearchMovie, R"("name":)" + text), R"({"movieInfoList":null})");
    EXPECT_EQ(Call(&Api::ScrapeAvByPath, R"("path":)" + text), R"({"avInfo":null})");
    EXPECT_EQ(Call(&Api::ScrapeTvByPath, R"("iEpisodes":)" + text), R"({"tvInfo":null})");
    EXPECT_EQ(Call(&Api::ScrapeMovieById, R"("strMediaSource":"qmdb","strMediaId":)" + text), "");
}

TEST_F(Scrape, ServiceThatIsNotConfiguredIsPassedOverAndNamedOnce) {
    // The setting is removed before LogOf loads the library, and comes back when the test ends.
    const ScopedSettings noKey{{"CINEDEX_TMDB_API_KEYS", std::nullopt}};
    const std::string log =
        LogOf([&] { EXPECT_EQ(Call(&Api::ScrapeMovieByName, R"("name":"Copper Monsoon")"), kMonsoon); });
    EXPECT_EQ(tmdb.ConnectionCount(), 0);
    EXPECT_THAT(log, HasSubstr("CINEDEX_TMDB_API_KEYS"));
    // The first and the last place are the same, so the name is there once. The check before it is
    // needed, because two searches that find nothing would be equal too.
    EXPECT_EQ(log.find("CINEDEX_TMDB_API_KEYS"), log.rfind("CINEDEX_TMDB_API_KEYS"));
}

TEST_F(Scrape, WithNoServiceConfiguredNothingIsFound) {
    // With both gone the show has to be reported as not found, just as when the services answer
    // and do not know it.
    const ScopedSettings none{{"CINEDEX_TMDB_API_KEYS", std::nullopt}, {"CINEDEX_QMDB_URL", std::nullopt}};
    const std::string log = LogOf(
        [&] { EXPECT_EQ(Call(&Api::ScrapeTvByName, R"("name":"Lantern Street")"), R"({"tvInfo":null})"); });
    EXPECT_THAT(log, HasSubstr("CINEDEX_QMDB_URL"));
}

TEST_F(Scrape, LogTellsHowEachServiceFared) {
    const std::string log =
        LogOf([&] { Call(&Api::ScrapeMovieByPath, R"("path":"/films/Copper.Monsoon.mkv")"); });
    size_t position = 0;
    // Each line is matched letter by letter, as the log spells it, and the durations are left open
    // because they vary.
    for (const char* line : {
             "info: CFileScraper::ScraperMovie: scraper file[/films/Copper.Monsoon.mkv]",
             "notice: CVideoScraperTmdb::ScraperMovie: scraper by file[/films/Copper.Monsoon.mkv]",
             R"(notice: strHtml:{"page":1,"results":[]})",
             "warning: CVideoScraperTmdb::ProcessMovieInfo: failed to get movie info",
             "notice: CVideoScraperTmdb::ScraperMovie: finsihed[failed], duration[",
             "notice: CFileScraper::ScraperMovieByTMDB: scraping by tmdb, result[failed]",
             "notice: qmdbScraper[]: scraper by file[/films/Copper.Monsoon.mkv]",
             "notice: qmdbScraperMovie: finsihed[successed], duration[",
             "notice: CFileScraper::ScrapingByQMDB: scraping by qmdb, result[successed]",
             "info: fileScraper: scraper end, duration[",
         }) {
        // The search goes on from the place of the line before, so the lines have to come in this
        // order, with anything between them. The assertion ends the test at the first missing one,
        // as no later search could succeed from there.
        position = log.find(line, position);
        ASSERT_NE(position, std::string::npos) << line << " is missing from\n" << log;
    }
}

TEST_F(Scrape, DebugLogHoldsNoKeyTokenOrPassword) {
    // Puts a user name and password right after the two slashes. The text has to contain them,
    // because the position is used without a check.
    const auto withLogin = [](std::string url) { return url.insert(url.find("//") + 2, "ann:hush-hush@"); };
    // Both keys are configured, separated by a comma, and the addresses of both services carry the
    // login. All of it has to be set before the first call loads the library.
    const ScopedSettings logins{
        {"CINEDEX_TMDB_API_KEYS", std::string(TmdbStandIn::kApiKey) + "," + TmdbStandIn::kOtherApiKey},
        {"CINEDEX_TMDB_API_URL", withLogin(tmdb.ApiUrl())},
        {"CINEDEX_QMDB_URL", withLogin(qmdb.ServiceUrl())}};
    const auto scrape = [&] {
        for (const Operation operation :
             {&Api::ScrapeMovieByPath, &Api::ScrapeTvByPath, &Api::ScrapeAvByPath}) {
            Call(operation, R"("path":"/films/Marmalade.Comet.mkv")");
        }
    };
    const std::string log = LogOf([&] {
        for (const char* protocol : {"smb", "nfs", "ftp", "http"}) {
            for (const char* file :
                 {"/films/Copper.Monsoon.2008.mkv", "/films/sample.mkv", "/films/VIDEO_TS", ""}) {
                // Four protocols and four endings make sixteen paths, each with the password in
                // it: a film, a sample, a disc folder and a share with nothing after its name.
                const std::string path = withLogin(std::string(protocol) + "://127.0.0.1" + file);
                Call(&Api::ScrapeMovieByPath, R"("path":")" + path + "\"");
            }
        }
        scrape();

        // Each kind of failure may be logged in its own way, so each gets its turn: a refusal, a
        // broken connection, an answer that is not HTTP, a redirect back to the same target, and a
        // page in place of JSON.
        const HttpStandIn::Handler failures[] = {
            [](const auto&) { return HttpAnswer::Status(500); },
            [](const auto&) { return HttpAnswer::BreakOff(); },
            [](const auto&) { return HttpAnswer::Raw("ICY 200 OK\r\nicy-name: radio\r\n\r\n"); },
            [](const auto& request) { return HttpAnswer::Redirect(request.target); },
            [](const auto& request) {
                // The page repeats the request's target, and with it the key or token. So a secret
                // can come back in the body of an answer as well as in the address that was asked.
                return HttpAnswer::Ok("<p>Blocked: " + request.target + "</p>", "text/html");
            },
        };
        for (const HttpStandIn::Handler& failure : failures) {
            tmdb.Route("GET", "/*", failure);
            qmdb.Route("GET", "/*", failure);
            scrape();
        }
        tmdb.Stop();
        qmdb.Stop();
        scrape();
    });

    // An empty or short log would hold no secret either. These texts prove that it has the debug
    // lines, the failures and the page that repeated the target.
    EXPECT_THAT(log, AllOf(HasSubstr("debug: ParseMovie"), HasSubstr("strHtml is empty"),
                           HasSubstr("Blocked: /3/search")));
    for (const char* secret :
         {TmdbStandIn::kApiKey, TmdbStandIn::kOtherApiKey, QmdbStandIn::kToken, "hush-hush"}) {
        const size_t position = log.find(secret);
        // A failure shows up to 300 characters from the start of the line with the secret, instead
        // of the whole log.
        EXPECT_EQ(position, std::string::npos) << log.substr(log.rfind('\n', position) + 1, 300);
    }
}

}  // namespace
