#pragma once

#include <string>
#include <vector>

#include "metadata/MediaInfo.h"

// The records as the metadata service gives them. Ids are texts, and dates are whole.

struct CQmdbCountryInfo {
    std::string iso_3166_1;
    std::string name;  ///< Empty for a show's country of origin.
};

struct CQmdbVideoInfo {
    std::string title;
    std::string overview;
    float rating = 0;
    int voteCount = 0;
    int runtime = 0;  ///< Of films and av titles only.
    std::string poster;
    std::string backdrop;
    std::string originalLanguage;
    std::string originalTitle;
    CCreditsInfo credits;
    std::vector<CQmdbCountryInfo> country;
    std::vector<CGenreInfo> genre;
    CMovieSetInfo collection;
    std::string serviceId;  ///< Of films and shows only.
};

struct CQmdbMovieInfo : CQmdbVideoInfo {
    std::string releaseDate;
};

struct CQmdbAvInfo : CQmdbVideoInfo {
    std::string avId;
    std::string releaseDate;
};

struct CQmdbTvShowInfo : CQmdbVideoInfo {
    std::string firstAirDate;
    std::string lastAirDate;
};

struct CQmdbSeasonInfo : CQmdbVideoInfo {
    std::string airDate;
    int seasonNumber = 0;
};

struct CQmdbEpisodeInfo : CQmdbVideoInfo {
    std::string airDate;
    int episodeNumber = 0;
    int seasonNumber = 0;
};
