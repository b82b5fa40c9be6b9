/*
 * Copies the host's JSON into the common records. For films, av titles, shows and episodes,
 * ReadCommon() takes the shared members and small helpers add crew, countries and genres, so the
 * public readers are mostly combinations of these. The list of disc episodes is read on its own,
 * as its members are named and typed differently.
 */
#include "metadata/nfo/NfoInput.h"

#include "base/utils/StringUtils.h"

namespace infoUtils {
namespace {

using zantobase::CJsonValue;

template <typename Info>
void ReadCommon(Info& info, const CJsonValue& value) {
    info.backdrop = value["backdrop"].AsString();
    info.poster = value["poster"].AsString();
    info.title = value["title"].AsString();
    info.originalTitle = value["originalTitle"].AsString();
    info.overview = value["overview"].AsString();
    info.mpaa = value["mpaa"].AsString();
    info.runtime = value["runtime"].AsInt32();
    info.rating = value["rating"].AsFloat();
    // For "tmdb_603" the "_" is at 4, so the text from 5 on, "603", gives the id.
    info.strMediaId = value["strMediaId"].AsString();
    // Without a "_", the sum is 0: the whole text.
    info.id = zantobase::ConvertStringToInt(info.strMediaId.substr(info.strMediaId.find('_') + 1));
    for (const CJsonValue& entry : value["cast"].Elements()) {
        info.credits.cast.push_back({.role = entry["role"].AsString(),
                                     .name = entry["name"].AsString(),
                                     .thumb = entry["thumb"].AsString(),
                                     .order = entry["order"].AsInt32()});
    }
}

// The job is not read, though CNfoWriter later lists the whole crew as directors.
void ReadCrew(CCreditsInfo& credits, const CJsonValue& value) {
    for (const CJsonValue& entry : value["crew"].Elements()) {
        credits.crew.push_back({.name = entry["name"].AsString(), .thumb = entry["thumb"].AsString()});
    }
}

template <typename Info>
void ReadCountriesAndGenres(Info& info, const CJsonValue& value) {
    for (const CJsonValue& entry : value["country"].Elements()) {
        info.country.push_back(
            {.name = entry["name"].AsString(), .releaseDate = entry["releaseDate"].AsString()});
    }
    for (const CJsonValue& entry : value["genre"].Elements()) {
        info.genre.push_back({.id = entry["id"].AsInt32(), .name = entry["name"].AsString()});
    }
}

}  // namespace

void ReadMovieJson(CMovieInfo& movie, const CJsonValue& value) {
    // Reading the crew is the sole difference, and hence why a film's NFO file can name directors.
    ReadAvJson(movie, value);
    ReadCrew(movie.credits, value);
}

void ReadAvJson(CMovieInfo& title, const CJsonValue& value) {
    ReadCommon(title, value);
    ReadCountriesAndGenres(title, value);
    title.releaseDate = value["releaseDate"].AsString();
}

void ReadTvShowJson(CTvShowInfo& show, const CJsonValue& value) {
    ReadCommon(show, value);
    ReadCountriesAndGenres(show, value);
    // CNfoWriter dates a show by this field; releaseDate is left as it was.
    show.premiered = value["releaseDate"].AsString();
}

void ReadEpisodeJson(CEpisodeInfo& episode, const CJsonValue& value) {
    ReadCommon(episode, value);
    ReadCrew(episode.credits, value);
    episode.releaseDate = value["releaseDate"].AsString();
    // Becomes the type of the unique id in the NFO file.
    episode.strMediaSource = value["strMediaSource"].AsString();
    episode.iSeason = value["iSeason"].AsInt32();
    episode.iEpisode = value["iEpisode"].AsInt32();
}

void ReadEpisodeListJson(std::vector<CEpisodeInfo>& episodes, const CJsonValue& value) {
    for (const CJsonValue& entry : value.Elements()) {
        // The reference holds until the vector next grows, so it must not outlive this pass.
        CEpisodeInfo& episode = episodes.emplace_back();
        // Here "title" is the number of a disc title, not a name as in ReadCommon().
        episode.titleNumber = entry["title"].AsInt32();
        episode.iSeason = entry["season"].AsInt32();
        episode.iEpisode = entry["episode"].AsInt32();
        episode.starttime = entry["starttime"].AsInt32();
    }
}

}  // namespace infoUtils
