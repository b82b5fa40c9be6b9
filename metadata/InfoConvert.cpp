/*
 * Turns each service's records into the common ones that both services share. Small templates copy
 * the fields that several records have and build on each other: CopyBasics underlies the copies
 * for films, shows, seasons and episodes. The film and show converters then add the source name,
 * the id and the countries, which differ by service, and ConvertEach makes a list converter out of
 * a converter for one record.
 */
#include "metadata/InfoConvert.h"

#include "metadata/qmdb/QmdbRequest.h"

namespace infoUtils {
namespace {

constexpr char kTmdbSource[] = "tmdb";
constexpr char kQmdbSource[] = "qmdb";
constexpr size_t kYearLength = 4;

template <class Source>
void CopyBasics(const Source& from, CVideoInfo& to) {
    to.title = from.title;
    to.overview = from.overview;
    to.rating = from.rating;
    to.poster = from.poster;
    to.backdrop = from.backdrop;
}

// Leaves `releaseDate` to the caller, because the TMDB film keeps just the year and the QMDB film
// the whole text.
template <class Source>
void CopyMovie(const Source& from, CMovieInfo& to) {
    CopyBasics(from, to);
    to.runtime = from.runtime;
    to.voteCount = from.voteCount;
    to.originalLanguage = from.originalLanguage;
    to.originalTitle = from.originalTitle;
    to.credits = from.credits;
    to.genre = from.genre;
}

template <class Source>
void CopyShow(const Source& from, CTvShowInfo& to) {
    CopyBasics(from, to);
    to.releaseDate = GetYearFromDate(from.firstAirDate);
    to.credits = from.credits;
    to.genre = from.genre;
}

/// What a season and an episode both have.
template <class Source, class Target>
void CopySeasonPart(const Source& from, Target& to) {
    CopyBasics(from, to);
    to.releaseDate = GetYearFromDate(from.airDate);
    to.iSeason = from.seasonNumber;
}

template <class Source>
void CopyEpisode(const Source& from, CEpisodeInfo& to) {
    CopySeasonPart(from, to);
    to.runtime = from.runtime;
    to.iEpisode = from.episodeNumber;
    to.credits = from.credits;
}

template <class Source, class Target>
void CopyTmdbIdAndCountries(const Source& from, Target& to) {
    to.strMediaSource = kTmdbSource;
    to.id = from.id;
    to.strMediaId = from.strMediaId;
    to.country = from.country;
}

/// `countryName` says which of a country's two texts serves as its name.
template <class Target>
void CopyQmdbIdAndCountries(const CQmdbVideoInfo& from, Target& to,
                            std::string CQmdbCountryInfo::*countryName) {
    to.strMediaSource = kQmdbSource;
    // `to.id` is left at its default, as the text id alone names these records.
    to.strMediaId = from.serviceId;
    for (const CQmdbCountryInfo& country : from.country) {
        // Reads the text that the caller picked: films pass `name`, shows pass `iso_3166_1`, and
        // either lands in the common `name`.
        to.country.emplace_back().name = country.*countryName;
    }
}

// Appends to `to` without clearing it, one entry per source in the same order. Each entry starts
// default-made, so a converter may leave out fields that its source lacks.
template <class Source, class Target>
void ConvertEach(const std::vector<Source>& from, std::vector<Target>& to,
                 void (*convert)(const Source&, Target&)) {
    for (const Source& source : from) {
        convert(source, to.emplace_back());
    }
}

}  // namespace

// Takes the first four characters without checking that they are digits: "1999-03-31" gives
// "1999", an empty date gives "0", and a shorter text such as "99" comes back whole, since substr
// stops at the end.
std::string GetYearFromDate(const std::string& date) {
    return date.empty() ? "0" : date.substr(0, kYearLength);
}

std::string GetQmdbImageUrl(const std::string& path) {
    return qmdbUtils::FixImageUrl(path);
}

void ConvertTmdbMovie(const CTmdbMovieInfo& from, CMovieInfo& to) {
    CopyMovie(from, to);
    CopyTmdbIdAndCountries(from, to);
    to.releaseDate = GetYearFromDate(from.releaseDate);
}

void ConvertTmdbMovieList(const std::vector<CTmdbMovieInfo>& from, std::vector<CMovieInfo>& to) {
    ConvertEach(from, to, ConvertTmdbMovie);
}

void ConvertTmdbTvShow(const CTmdbTvShowInfo& from, CTvShowInfo& to) {
    CopyShow(from, to);
    CopyTmdbIdAndCountries(from, to);
}

void ConvertTmdbTvShowList(const std::vector<CTmdbTvShowInfo>& from, std::vector<CTvShowInfo>& to) {
    ConvertEach(from, to, ConvertTmdbTvShow);
}

void ConvertTmdbSeason(const CTmdbSeasonInfo& from, CSeasonInfo& to) {
    // A season and its episodes get no source name or media id here; only their show carries them.
    CopySeasonPart(from, to);
}

void ConvertTmdbEpisodeList(const std::vector<CTmdbEpisodeInfo>& from, std::vector<CEpisodeInfo>& to) {
    ConvertEach(from, to, CopyEpisode<CTmdbEpisodeInfo>);
}

void ConvertQmdbMovie(const CQmdbMovieInfo& from, CMovieInfo& to) {
    CopyMovie(from, to);
    CopyQmdbIdAndCountries(from, to, &CQmdbCountryInfo::name);
    to.releaseDate = from.releaseDate;
}

void ConvertQmdbMovieList(const std::vector<CQmdbMovieInfo>& from, std::vector<CMovieInfo>& to) {
    ConvertEach(from, to, ConvertQmdbMovie);
}

// An av title is delivered as a CMovieInfo whose vote count, original title and language, genres,
// credits and countries stay at their defaults.
void ConvertQmdbAv(const CQmdbAvInfo& from, CMovieInfo& to) {
    CopyBasics(from, to);
    to.runtime = from.runtime;
    // Replaces the paths that CopyBasics has just stored, so these two lines must come after it.
    to.poster = GetQmdbImageUrl(from.poster);
    to.backdrop = GetQmdbImageUrl(from.backdrop);
    to.strMediaSource = kQmdbSource;
    to.strMediaId = from.avId;
    to.releaseDate = GetYearFromDate(from.releaseDate);
}

void ConvertQmdbAvList(const std::vector<CQmdbAvInfo>& from, std::vector<CMovieInfo>& to) {
    ConvertEach(from, to, ConvertQmdbAv);
}

void ConvertQmdbTvShow(const CQmdbTvShowInfo& from, CTvShowInfo& to) {
    CopyShow(from, to);
    CopyQmdbIdAndCountries(from, to, &CQmdbCountryInfo::iso_3166_1);
}

void ConvertQmdbTvShowList(const std::vector<CQmdbTvShowInfo>& from, std::vector<CTvShowInfo>& to) {
    ConvertEach(from, to, ConvertQmdbTvShow);
}

void ConvertQmdbSeason(const CQmdbSeasonInfo& from, CSeasonInfo& to) {
    CopySeasonPart(from, to);
}

void ConvertQmdbEpisodeList(const std::vector<CQmdbEpisodeInfo>& from, std::vector<CEpisodeInfo>& to) {
    ConvertEach(from, to, CopyEpisode<CQmdbEpisodeInfo>);
}

}  // namespace infoUtils
