#pragma once

#include <string>
#include <vector>

#include "metadata/MediaInfo.h"

// The records as TMDB gives them. Dates are whole, and image fields hold complete URLs.

struct CTmdbVideoInfo {
    int id = 0;  ///< Of films and shows only.
    std::string title;
    std::string overview;
    float rating = 0;
    int voteCount = 0;
    int runtime = 0;  ///< Of films only.
    std::string poster;
    std::string backdrop;
    std::string originalLanguage;
    std::string originalTitle;
};

struct CTmdbMovieInfo : CTmdbVideoInfo {
    CMovieSetInfo collection;
    CCreditsInfo credits;
    std::string releaseDate;
    std::string strMediaId;  ///< "tmdb_" and the id.
    std::vector<CCountryInfo> country;
    std::vector<CGenreInfo> genre;
};

struct CTmdbTvShowInfo : CTmdbVideoInfo {
    std::string firstAirDate;
    std::string lastAirDate;
    std::string strMediaId;  ///< "tmdb_" and the id.
    CCreditsInfo credits;
    std::vector<CCountryInfo> country;
    std::vector<CGenreInfo> genre;
};

struct CTmdbSeasonInfo : CTmdbVideoInfo {
    std::string airDate;
    int seasonNumber = 0;
    CCreditsInfo credits;
};

struct CTmdbEpisodeInfo : CTmdbVideoInfo {
    std::string airDate;
    int episodeNumber = 0;
    int seasonNumber = 0;
    CCreditsInfo credits;
};
