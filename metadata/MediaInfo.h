#pragma once

#include <string>
#include <vector>

// The common records: what a search or scrape gives, whichever service it asked, and what an NFO
// file is written from. Plain values; texts are UTF-8.

struct CCastInfo {
    std::string role;
    std::string creditId;
    int personId = 0;
    std::string name;
    std::string thumb;
    int order = 0;  ///< Billing order.
};

struct CCrewInfo {
    std::string department;
    int personId = 0;
    std::string name;
    std::string job;
    std::string thumb;
};

struct CCreditsInfo {
    std::vector<CCastInfo> cast;
    std::vector<CCrewInfo> crew;
};

struct CCountryInfo {
    std::string certification;  ///< The age rating in that country.
    std::string name;           ///< The ISO 3166-1 code; for the metadata service's films, the name.
    bool primary = false;
    std::string releaseDate;
};

struct CGenreInfo {
    int id = 0;
    std::string name;
};

/// The collection that a film belongs to.
struct CMovieSetInfo {
    int id = 0;  ///< 0 when it belongs to none.
};

/// What films, shows, seasons and episodes have in common.
struct CVideoInfo {
    int id = 0;  ///< The TMDB id; 0 for the metadata service, which names titles by text.
    std::string title;
    std::string overview;
    float rating = 0;  ///< From 0 to 10.
    int voteCount = 0;
    int runtime = 0;     ///< In minutes.
    std::string mpaa;    ///< Given by the host for an NFO file; no service fills it.
    std::string poster;  ///< Of an episode, its still.
    std::string backdrop;
    std::string originalLanguage;
    std::string originalTitle;
    std::string strMediaSource;  ///< "tmdb" or "qmdb".
};

/// A film or an av title.
struct CMovieInfo : CVideoInfo {
    CCreditsInfo credits;
    std::string releaseDate;  ///< A year or a whole date, depending on the source.
    std::string strMediaId;   ///< "tmdb_" and the TMDB id, or the metadata service's id.
    std::vector<CCountryInfo> country;
    std::vector<CGenreInfo> genre;
};

struct CTvShowInfo : CVideoInfo {
    std::string releaseDate;  ///< The year of the first air date, as scraped.
    std::string premiered;    ///< The premiere date, as the host gives it for an NFO file.
    std::string strMediaId;
    CCreditsInfo credits;
    std::vector<CCountryInfo> country;
    std::vector<CGenreInfo> genre;
};

struct CSeasonInfo : CVideoInfo {
    std::string releaseDate;  ///< The year of the air date.
    int iSeason = 0;
};

struct CEpisodeInfo : CVideoInfo {
    std::string releaseDate;
    int iEpisode = 0;
    int iSeason = 0;
    int starttime = 0;    ///< Where the episode begins on a disc, as the host gives it.
    int titleNumber = 0;  ///< The disc title that holds the episode, as the host gives it.
    std::string strMediaId;
    CCreditsInfo credits;
};
