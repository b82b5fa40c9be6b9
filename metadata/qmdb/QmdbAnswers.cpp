#include "metadata/qmdb/QmdbAnswers.h"

#include "metadata/AnswerFields.h"
#include "metadata/qmdb/QmdbRequest.h"

using namespace answerUtils;

namespace qmdbUtils {
namespace {

/// `idField` is the placeholder that takes the id in this kind's template.
bool Fetch(CJsonValue& answer, const std::string& kind, std::string QmdbRequest::*idField,
           const std::string& id, int season = 0, int episode = 0) {
    QmdbRequest request = MakeRequest();
    request.*idField = id;
    request.season_number = std::to_string(season);
    request.episode_number = std::to_string(episode);
    request.sub_dir = GetSubDir(id, season, episode);
    return GetInfo(answer, kind, request);
}

/// A film, show or av title, whose answer must name it.
bool FetchTitle(CJsonValue& answer, const std::string& kind, std::string QmdbRequest::*idField,
                const std::string& id) {
    return Fetch(answer, kind, idField, id) && HasId(answer);
}

/// What a film and a show get beyond the fields that both services have.
void ReadIdAndCreditsAndFixImages(const CJsonValue& answer, CQmdbVideoInfo& info) {
    info.serviceId = answer["id"].AsString();
    ParseCredits(answer["credits"], info.credits);
    info.poster = FixImageUrl(info.poster);
    info.backdrop = FixImageUrl(info.backdrop);
}

void ReadProductionCountry(const CJsonValue& answer, CQmdbCountryInfo& country) {
    country.iso_3166_1 = answer["iso_3166_1"].AsString();
    country.name = answer["name"].AsString();
}

void ReadOriginCountry(const CJsonValue& code, CQmdbCountryInfo& country) {
    country.iso_3166_1 = code.AsString();
}

void ReadListedEpisode(const CJsonValue& answer, CQmdbEpisodeInfo& episode) {
    ReadEpisode(answer, episode);
    episode.poster = FixImageUrl(episode.poster);
}

}  // namespace

bool GetMovieInfo(const std::string& id, CQmdbMovieInfo& movie) {
    CJsonValue answer;
    if (!FetchTitle(answer, "movie_info", &QmdbRequest::movie_id, id)) {
        return false;
    }
    ParseMovie(answer, movie);
    return true;
}

bool GetAvInfo(const std::string& id, CQmdbAvInfo& title) {
    CJsonValue answer;
    if (!FetchTitle(answer, "av_info", &QmdbRequest::av_id, id)) {
        return false;
    }
    ParseAv(answer, title);
    return true;
}

bool GetTvInfo(const std::string& id, CQmdbTvShowInfo& show) {
    CJsonValue answer;
    if (!FetchTitle(answer, "tv_info", &QmdbRequest::tv_id, id)) {
        return false;
    }
    ParseTvShow(answer, show);
    return true;
}

bool GetSeasonInfo(const std::string& id, int seasonNumber, CQmdbSeasonInfo& season,
                   std::vector<CQmdbEpisodeInfo>& episodes) {
    CJsonValue answer;
    if (!Fetch(answer, "season_info", &QmdbRequest::tv_id, id, seasonNumber)) {
        return false;
    }
    ParseSeason(answer, season);
    ParseSeasonEpisodes(answer, episodes);
    return true;
}

bool GetEpisodeInfo(const std::string& id, int seasonNumber, int episodeNumber, CQmdbEpisodeInfo& episode) {
    CJsonValue answer;
    if (!Fetch(answer, "episode_info", &QmdbRequest::tv_id, id, seasonNumber, episodeNumber)) {
        return false;
    }
    ParseEpisode(answer, episode);
    return true;
}

void ParseMovie(const CJsonValue& answer, CQmdbMovieInfo& movie) {
    ReadMovie(answer, movie);
    ReadIdAndCreditsAndFixImages(answer, movie);
    ReadList(answer["production_countries"], movie.country, ReadProductionCountry);
}

void ParseTvShow(const CJsonValue& answer, CQmdbTvShowInfo& show) {
    ReadShow(answer, show);
    ReadIdAndCreditsAndFixImages(answer, show);
    ReadList(answer["origin_country"], show.country, ReadOriginCountry);
}

void ParseSeason(const CJsonValue& answer, CQmdbSeasonInfo& season) {
    ReadSeason(answer, season);
    season.poster = FixImageUrl(answer["still_path"].AsString());
    ParseCredits(answer["credits"], season.credits);
}

void ParseSeasonEpisodes(const CJsonValue& answer, std::vector<CQmdbEpisodeInfo>& episodes) {
    ReadList(answer["episodes"], episodes, ReadListedEpisode);
}

void ParseAv(const CJsonValue& answer, CQmdbAvInfo& title) {
    ReadRelease(answer, title);
    title.avId = answer["id"].AsString();
}

void ParseEpisode(const CJsonValue& answer, CQmdbEpisodeInfo& episode) {
    ReadEpisode(answer, episode);
    ParseCredits(answer["credits"], episode.credits);
}

void ParseCredits(const CJsonValue& answer, CCreditsInfo& credits) {
    ReadCredits(answer, credits);
}

}  // namespace qmdbUtils
