#include "metadata/nfo/NfoWriter.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "base/utils/JsonReader.h"
#include "metadata/nfo/NfoInput.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SmallDisk.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

template <typename Record>
Record Read(void (*reader)(Record&, const zantobase::CJsonValue&), std::string_view json) {
    Record record;
    reader(record, zantobase::CJsonReader::Parse(json));
    return record;
}

/// The NFO of the media file "`name`.mkv" is well formed, and is the expected file of that name.
void ExpectDocument(const std::string& name) {
    const std::string file = name + ".nfo";
    EXPECT_EQ(ReadFile(file), ReadFile(testsupport::SourcePath("tests/metadata/nfo/expected/" + file)));
    EXPECT_EQ(RunCommand({"xmllint", "--noout", file}).exitCode, 0);
}

TEST(NfoWriter, MovieDocument) {
    const auto movie = Read(infoUtils::ReadMovieJson, R"({
        "title": "Salt & Lanterns", "originalTitle": "Sůl a lucerny", "overview": "A keeper <waits>.",
        "rating": 7.123456, "runtime": 118, "mpaa": "PG", "releaseDate": "2009-12-18",
        "strMediaId": "tmdb_603", "strMediaSource": "tmdb",
        "poster": "http://art.test/p.jpg", "backdrop": "http://art.test/b.jpg",
        "genre": [{"id": 18, "name": "Drama"}, {"name": "Mystery"}], "country": [{"name": "CZ"}],
        "crew": [{"name": "Ida Brandt", "job": "Director"}, {"name": "Tom Reel", "job": "Writer"}],
        "cast": [{"name": "Mira Holt", "role": "Keeper", "thumb": "http://art.test/m.jpg"},
                 {"name": "Jon Vale", "role": "Pilot", "order": 1}]})");
    WriteFile("movie.nfo", std::string(10'000, 'x'));
    ASSERT_TRUE(CNfoWriter::SaveMovieNfo(movie, "movie.mkv"));
    ExpectDocument("movie");
}

TEST(NfoWriter, AvDocumentFromMembersOfOtherTypes) {
    const auto title = Read(infoUtils::ReadAvJson, R"({
        "title": 1984, "overview": [], "rating": "7.5", "runtime": "120", "strMediaId": "abc123",
        "genre": [{"name": "Drama"}], "cast": "nobody", "country": {"name": "CZ"}, "crew": [{"name": "Unread"}]})");
    ASSERT_TRUE(CNfoWriter::SaveAvNfo(title, "av.mkv"));
    ExpectDocument("av");
}

TEST(NfoWriter, TvShowDocument) {
    const auto show = Read(infoUtils::ReadTvShowJson, R"({
        "title": "Harbour Watch", "releaseDate": "2010-07-16", "strMediaId": "77", "vote_average": 9,
        "country": [{"name": "NO"}], "cast": [{"name": "Mira Holt"}], "crew": [{"name": "Unread"}]})");
    const auto episodes = Read(infoUtils::ReadEpisodeListJson, R"([
        {"season": 2, "episode": 1, "title": 3}, {"season": 2, "episode": 2, "title": -1, "starttime": 2700}])");
    ASSERT_TRUE(CNfoWriter::SaveTvShowNfo(show, episodes, "tvshow.mkv"));
    ExpectDocument("tvshow");
}

TEST(NfoWriter, EpisodeDocument) {
    const auto episode = Read(infoUtils::ReadEpisodeJson, R"({
        "title": "Low Tide", "releaseDate": "2011", "rating": 8, "iSeason": 2, "iEpisode": 5,
        "strMediaId": "tmdb_9005", "strMediaSource": "tmdb",
        "crew": [{"name": "Ida Brandt"}], "genre": [{"name": "Unread"}]})");
    ASSERT_TRUE(CNfoWriter::SaveEpisodeNfo(episode, "episode.mkv"));
    ExpectDocument("episode");
}

TEST(NfoWriter, AnyTextGivesAWellFormedFile) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("a\0b\x01\x1F"
                     "c",
                     6),
         "abc"},
        {"a\tb\nc\rd", "a\tb\nc\rd"},
        {"<&>\"' ]]> &amp; 😀", "<&>\"' ]]> &amp; 😀"},
        {"&#x1; &#x<b> &\x02#x", "&#x1; &#x<b> &#x"},
        {"a\xFF\xEF\xBF\xBF\xED\xA0\x80z\xE2\x82", "az"},
        {"201年", "201年"},  // the year is cut from the date in the middle of a character
    };
    for (const auto& [text, expected] : cases) {
        CEpisodeInfo episode;
        episode.title = episode.strMediaSource = episode.releaseDate = text;
        ASSERT_TRUE(CNfoWriter::SaveEpisodeNfo(episode, "a.mkv"));
        for (const char* place : {"string(/*/title)", "string(//uniqueid/@type)"}) {
            EXPECT_EQ(RunCommand({"xmllint", "--xpath", place, "a.nfo"}).output, expected + "\n");
        }
    }
}

TEST(NfoWriter, PathLiesBesideTheMediaOrTheDiscsIndex) {
    WriteFile("dvd/VIDEO_TS/VIDEO_TS.IFO");
    WriteFile("Blu-ray é/BDMV/index.bdmv");
    const std::pair<const char*, const char*> cases[] = {
        {"/films/Salt.2009.mkv", "/films/Salt.2009.nfo"},
        {"/Salt.mkv", "/Salt.nfo"},
        {"Salt.mkv", "Salt.nfo"},
        {"my.films/drama\\Salt", "my.films/drama/Salt.nfo"},
        {"shows/Harbour/", "shows/Harbour.nfo"},
        {"file:///films/Salt.mkv", "file:///films/Salt.nfo"},
        {"smb://ann:secret@nas/films/Salt.mkv", "smb://ann:secret@nas/films/Salt.nfo"},
        {R"(\\nas\films\Salt.mkv)", R"(\\nas/films/Salt.nfo)"},
        {"dvd", "dvd/VIDEO_TS/VIDEO_TS.nfo"},
        {"dvd/VIDEO_TS/", "dvd/VIDEO_TS/VIDEO_TS.nfo"},
        {"Blu-ray é", "Blu-ray é/BDMV/index.nfo"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(CNfoWriter::GetNfoPath(path), expected) << path;
    }
}

TEST(NfoWriter, FailedSaveIsFalseAndChangesNothing) {
    CMovieInfo movie;
    EXPECT_FALSE(CNfoWriter::SaveMovieNfo(movie, ""));
    EXPECT_FALSE(CNfoWriter::SaveMovieNfo(movie, "missing/a.mkv"));
    EXPECT_TRUE(fs::is_empty("."));

    testsupport::SmallDisk disk;
    WriteFile(disk / "a.nfo", "earlier");
    movie.overview.assign(100'000, 'x');
    EXPECT_FALSE(CNfoWriter::SaveMovieNfo(movie, disk / "a.mkv"));
    disk.MakeReadOnly();
    EXPECT_FALSE(CNfoWriter::SaveMovieNfo({}, disk / "a.mkv"));
    EXPECT_EQ(ReadFile(disk / "a.nfo"), "earlier");
}

}  // namespace
