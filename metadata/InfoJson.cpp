/*
 * Builds the JSON forms by layering small writers over one object. The templates for heading,
 * media id, lists and summary work by member name alone, so films, shows, seasons and episodes can
 * share them without virtual calls. A later write to the same name replaces the earlier one, which
 * the search items rely on. Search forms are appended to the caller's list one by one, while
 * detail forms go straight into the caller's value.
 */
#include "metadata/InfoJson.h"

#include "metadata/InfoConvert.h"

using zantobase::CJsonValue;

namespace infoUtils {
namespace {

// The person and credit ids of the record stay out of the form.
CJsonValue ToJson(const CCastInfo& cast) {
    CJsonValue entry;
    entry["name"] = cast.name;
    entry["order"] = cast.order;
    entry["role"] = cast.role;
    entry["thumb"] = cast.thumb;
    return entry;
}

CJsonValue ToJson(const CCrewInfo& crew) {
    CJsonValue entry;
    entry["job"] = crew.job;
    entry["name"] = crew.name;
    entry["thumb"] = crew.thumb;
    return entry;
}

CJsonValue ToJson(const CCountryInfo& country) {
    CJsonValue entry;
    entry["certification"] = country.certification;
    entry["name"] = country.name;
    entry["primary"] = country.primary;
    entry["releaseDate"] = country.releaseDate;
    return entry;
}

CJsonValue ToJson(const CGenreInfo& genre) {
    CJsonValue entry;
    entry["id"] = genre.id;
    entry["name"] = genre.name;
    return entry;
}

template <class Entry>
CJsonValue ToJson(const std::vector<Entry>& entries) {
    // Made an array from the start, so that an empty list comes out as an empty array and not as
    // null.
    CJsonValue array(zantobase::TypeArray);
    for (const Entry& entry : entries) {
        array.Append(ToJson(entry));
    }
    return array;
}

/// What every form begins with.
template <class Info>
void WriteHeading(const Info& info, CJsonValue& value) {
    // CVideoInfo has no releaseDate, so this compiles just for record types that declare one
    // themselves.
    value["backdrop"] = info.backdrop;
    value["poster"] = info.poster;
    value["releaseDate"] = info.releaseDate;
    value["title"] = info.title;
}

template <class Info>
void WriteMediaId(const Info& info, CJsonValue& value) {
    value["strMediaId"] = info.strMediaId;
    value["strMediaSource"] = info.strMediaSource;
}

void WriteCredits(const CCreditsInfo& credits, CJsonValue& value) {
    value["cast"] = ToJson(credits.cast);
    value["crew"] = ToJson(credits.crew);
}

template <class Info>
void WriteLists(const Info& info, CJsonValue& value) {
    WriteCredits(info.credits, value);
    value["country"] = ToJson(info.country);
    value["genre"] = ToJson(info.genre);
}

template <class Info>
void WriteSummary(const Info& info, CJsonValue& value) {
    WriteHeading(info, value);
    WriteMediaId(info, value);
    value["runtime"] = info.runtime;
}

template <class Info>
void AppendSearchItems(const std::vector<Info>& infos, CJsonValue& list) {
    for (const Info& info : infos) {
        CJsonValue item;
        WriteSummary(info, item);
        item["id"] = info.id;
        // Must follow WriteSummary(), which has already written the date as it stands:
        // "2019-05-01" is replaced by "2019", and an empty date by "0".
        item["releaseDate"] = GetYearFromDate(info.releaseDate);
        list.Append(std::move(item));
    }
}

void WriteShow(const CTvShowInfo& show, CJsonValue& value) {
    WriteHeading(show, value);
    WriteMediaId(show, value);
    WriteLists(show, value);
    value["id"] = show.id;
    value["overview"] = show.overview;
    // The same record field goes out as "rating" for a film, so the two forms can't be read alike.
    value["vote_average"] = show.rating;
}

template <class Info>
void WriteSeasonPart(const Info& info, CJsonValue& value) {
    WriteHeading(info, value);
    value["iSeason"] = info.iSeason;
    value["overview"] = info.overview;
}

CJsonValue ToJson(const CEpisodeInfo& episode) {
    CJsonValue entry;
    WriteSeasonPart(episode, entry);
    WriteCredits(episode.credits, entry);
    entry["iEpisode"] = episode.iEpisode;
    entry["runtime"] = episode.runtime;
    return entry;
}

}  // namespace

void WriteMovieSearchItem(const std::vector<CMovieInfo>& movies, CJsonValue& list) {
    AppendSearchItems(movies, list);
}

void WriteTvSearchItem(const std::vector<CTvShowInfo>& shows, CJsonValue& list) {
    AppendSearchItems(shows, list);
}

// Unlike the other two search forms, these items carry no numeric "id" and keep the date uncut.
void WriteAvSearchItem(const std::vector<CMovieInfo>& titles, CJsonValue& list) {
    for (const CMovieInfo& title : titles) {
        CJsonValue item;
        WriteSummary(title, item);
        list.Append(std::move(item));
    }
}

void WriteMovieJson(const CMovieInfo& movie, CJsonValue& value) {
    // The film form is the av form plus lists and three members, so a member added there shows up
    // here too.
    WriteAvJson(movie, value);
    WriteLists(movie, value);
    value["mpaa"] = movie.mpaa;
    value["originalTitle"] = movie.originalTitle;
    value["rating"] = movie.rating;
}

void WriteAvJson(const CMovieInfo& title, CJsonValue& value) {
    WriteSummary(title, value);
    value["overview"] = title.overview;
}

void WriteTvJson(const CTvShowInfo& show, const CSeasonInfo& season,
                 const std::vector<CEpisodeInfo>& episodes, CJsonValue& value) {
    WriteShow(show, value["tv"]);
    WriteSeasonPart(season, value["season"]);
    // ToJson() for vectors can't replace this loop: it is defined before the overload for
    // episodes, and lookup by argument would search just the global namespace, where CEpisodeInfo
    // lives. As "episode" is touched inside the loop alone, no episodes means no such member.
    for (const CEpisodeInfo& episode : episodes) {
        value["episode"].Append(ToJson(episode));
    }
}

}  // namespace infoUtils
