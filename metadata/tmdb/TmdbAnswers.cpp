#include "metadata/tmdb/TmdbAnswers.h"

#include "base/utils/Log.h"
#include "metadata/AnswerFields.h"
#include "metadata/tmdb/TmdbRequest.h"

using namespace answerUtils;
using namespace zantobase;

namespace tmdbUtils {
namespace {

bool Fetch(CJsonValue& answer, const std::string& pathTemplate, int id, int season = 0, int episode = 0) {
    return GetInfo(answer, MakePath(id, pathTemplate, season, episode), MakeParams());
}

/// A film or a show, whose answer must name it.
bool FetchTitle(CJsonValue& answer, const std::string& pathTemplate, int id) {
    return Fetch(answer, pathTemplate, id) && HasId(answer);
}

/// What a film and a show get beyond the fields that both services have.
template <class Info>
void ReadIdAndMakeImageUrls(const CJsonValue& answer, Info& info) {
    info.id = answer["id"].AsInt32();
    info.strMediaId = "tmdb_" + std::to_string(info.id);
    info.poster = MakeImageUrl(info.poster, "poster");
    info.backdrop = MakeImageUrl(info.backdrop, "backdrop");
}

void ReadReleaseCountry(const CJsonValue& answer, CCountryInfo& country) {
    country.name = answer["iso_3166_1"].AsString();
    country.certification = answer["certification"].AsString();
    country.releaseDate = answer["release_date"].AsString();
    // Hosts know the flag as "has a release date"; TMDB's own "primary" is not read.
    country.primary = answer["release_date"].AsBoolean();
}

template <class Person>
void AppendWithThumbUrls(std::vector<Person> people, std::vector<Person>& list) {
    for (Person& person : people) {
        person.thumb = MakeImageUrl(person.thumb, "profile");
        list.push_back(std::move(person));
    }
}

}  // namespace

bool ScraperMovie(int id, CTmdbMovieInfo& movie) {
    CJsonValue answer;
    if (!FetchTitle(answer, "/movie/{id}", id)) {
        QMSLog::Log(kLogWarning, "ScraperMovie: fail tmdbMovieId[%d]", id);
        return false;
    }
    ParseMovie(answer, movie);
    return true;
}

bool ScraperTvshow(int id, CTmdbTvShowInfo& show) {
    CJsonValue answer;
    if (!FetchTitle(answer, "/tv/{id}", id)) {
        QMSLog::Log(kLogWarning, "ScraperTvshow: fail tmdbTvId[%d]", id);
        return false;
    }
    ParseTvshow(answer, show);
    return true;
}

bool ScraperSeason(int id, int seasonNumber, CTmdbSeasonInfo& season,
                   std::vector<CTmdbEpisodeInfo>& episodes) {
    CJsonValue answer;
    if (!Fetch(answer, "/tv/{id}/season/{season_number}", id, seasonNumber)) {
        QMSLog::Log(kLogWarning, "ScraperSeason: fail tmdbTvId[%d],iSeason[%d]", id, seasonNumber);
        return false;
    }
    ParseSeason(answer, season);
    ParseSeasonEpisodes(answer, episodes);
    return true;
}

bool ScraperEpisode(int id, int seasonNumber, int episodeNumber, CTmdbEpisodeInfo& episode) {
    CJsonValue answer;
    if (!Fetch(answer, "/tv/{id}/season/{season_number}/episode/{episode_number}", id, seasonNumber,
               episodeNumber)) {
        QMSLog::Log(kLogWarning, "ScraperEpisode: fail tmdbTvId[%d],iSeason[%d],iEpisode[%d]", id,
                    seasonNumber, episodeNumber);
        return false;
    }
    ParseEpisode(answer, episode);
    return true;
}

bool ScraperCredits(int id, const std::string& pathTemplate, CCreditsInfo& credits, int seasonNumber,
                    int episodeNumber) {
    CJsonValue answer;
    if (!Fetch(answer, pathTemplate, id, seasonNumber, episodeNumber)) {
        QMSLog::Log(kLogWarning, "ScraperCredits: fail id[%d]", id);
        return false;
    }
    ParseCredits(answer, credits);
    return true;
}

void ParseMovie(const CJsonValue& answer, CTmdbMovieInfo& movie) {
    ReadMovie(answer, movie);
    ReadIdAndMakeImageUrls(answer, movie);
    ReadList(answer["releases"]["countries"], movie.country, ReadReleaseCountry);
}

void ParseTvshow(const CJsonValue& answer, CTmdbTvShowInfo& show) {
    ReadShow(answer, show);
    ReadIdAndMakeImageUrls(answer, show);
    ReadList(answer["origin_country"], show.country,
             [](const CJsonValue& code, CCountryInfo& country) { country.name = code.AsString(); });
}

void ParseSeason(const CJsonValue& answer, CTmdbSeasonInfo& season) {
    ReadSeason(answer, season);
    season.poster = MakeImageUrl(answer["poster_path"].AsString(), "poster");
}

void ParseSeasonEpisodes(const CJsonValue& answer, std::vector<CTmdbEpisodeInfo>& episodes) {
    ReadList(answer["episodes"], episodes, ParseEpisode);
}

void ParseEpisode(const CJsonValue& answer, CTmdbEpisodeInfo& episode) {
    ReadEpisode(answer, episode);
    episode.poster = MakeImageUrl(episode.poster, "poster");
}

void ParseCredits(const CJsonValue& answer, CCreditsInfo& credits) {
    CCreditsInfo read;
    ReadCredits(answer, read);
    std::erase_if(read.crew, [](const CCrewInfo& crew) { return crew.job != "Director"; });
    AppendWithThumbUrls(std::move(read.cast), credits.cast);
    AppendWithThumbUrls(std::move(read.crew), credits.crew);
}

}  // namespace tmdbUtils
