#pragma once

#include <string>
#include <vector>

#include "base/utils/JsonValue.h"
#include "metadata/MediaInfo.h"

/// Reads the members that the answers of TMDB and of the metadata service have in common. `Info` is
/// either service's record. Image paths are stored as they come, a missing or unreadable member
/// gives an empty text or 0, and lists are appended to.
namespace answerUtils {

using zantobase::CJsonValue;

/// Parses the body of an answer. False, with `value` untouched, unless it is a JSON object: a proxy's
/// error page must not pass for a title without data.
bool ParseObject(const std::string& body, CJsonValue& value);

/// True when `answer` has the "id" that names a film, show or av title. An error object that a gateway
/// answers with status 200 has none, and must not pass for a title whose id is 0 or empty.
bool HasId(const CJsonValue& answer);

/// Appends to `list` one entry per element of `array`, filled by `read(element, entry)`.
template <class Entry, class Read>
void ReadList(const CJsonValue& array, std::vector<Entry>& list, Read read) {
    for (const CJsonValue& element : array.Elements()) {
        read(element, list.emplace_back());
    }
}

void ReadGenre(const CJsonValue& answer, CGenreInfo& genre);
void ReadCredits(const CJsonValue& answer, CCreditsInfo& credits);

template <class Info>
void ReadVotes(const CJsonValue& answer, Info& info) {
    info.rating = answer["vote_average"].AsFloat();
    info.voteCount = answer["vote_count"].AsInt32();
}

/// What films, av titles and shows all have.
template <class Info>
void ReadPresentation(const CJsonValue& answer, Info& info) {
    info.overview = answer["overview"].AsString();
    info.poster = answer["poster_path"].AsString();
    info.backdrop = answer["backdrop_path"].AsString();
    ReadVotes(answer, info);
}

/// What films and av titles both have.
template <class Info>
void ReadRelease(const CJsonValue& answer, Info& info) {
    ReadPresentation(answer, info);
    info.title = answer["title"].AsString();
    info.releaseDate = answer["release_date"].AsString();
    info.runtime = answer["runtime"].AsInt32();
}

template <class Info>
void ReadMovie(const CJsonValue& answer, Info& movie) {
    ReadRelease(answer, movie);
    movie.originalLanguage = answer["original_language"].AsString();
    movie.originalTitle = answer["original_title"].AsString();
    ReadList(answer["genres"], movie.genre, ReadGenre);
    if (const CJsonValue& collection = answer["belongs_to_collection"]; !collection.IsNull()) {
        movie.collection.id = collection["id"].AsInt32();
    }
}

template <class Info>
void ReadShow(const CJsonValue& answer, Info& show) {
    ReadPresentation(answer, show);
    show.title = answer["name"].AsString();
    show.firstAirDate = answer["first_air_date"].AsString();
    show.lastAirDate = answer["last_air_date"].AsString();
    show.originalLanguage = answer["original_language"].AsString();
    show.originalTitle = answer["original_name"].AsString();
    ReadList(answer["genres"], show.genre, ReadGenre);
}

/// Without the poster, which the two services keep under different names.
template <class Info>
void ReadSeason(const CJsonValue& answer, Info& season) {
    season.title = answer["name"].AsString();
    season.overview = answer["overview"].AsString();
    season.airDate = answer["air_date"].AsString();
    season.seasonNumber = answer["season_number"].AsInt32();
}

template <class Info>
void ReadEpisode(const CJsonValue& answer, Info& episode) {
    ReadSeason(answer, episode);
    ReadVotes(answer, episode);
    episode.poster = answer["still_path"].AsString();
    episode.episodeNumber = answer["episode_number"].AsInt32();
}

}  // namespace answerUtils
