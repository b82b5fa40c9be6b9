#pragma once

#include <string>
#include <vector>

#include "base/utils/JsonValue.h"
#include "metadata/tmdb/TmdbInfo.h"

namespace tmdbUtils {

/// The path templates for ScraperCredits.
inline constexpr char kMovieCreditsPath[] = "/movie/{id}/credits";
inline constexpr char kShowCreditsPath[] = "/tv/{id}/credits";
inline constexpr char kSeasonCreditsPath[] = "/tv/{id}/season/{season_number}/credits";
inline constexpr char kEpisodeCreditsPath[] =
    "/tv/{id}/season/{season_number}/episode/{episode_number}/credits";

/// Fetch one answer into its record. False, with a warning in the log and the record untouched,
/// when TMDB gives none; a film or show answer without its "id" is none. Credits come only from
/// ScraperCredits.
bool ScraperMovie(int id, CTmdbMovieInfo& movie);
bool ScraperTvshow(int id, CTmdbTvShowInfo& show);
bool ScraperSeason(int id, int seasonNumber, CTmdbSeasonInfo& season,
                   std::vector<CTmdbEpisodeInfo>& episodes);
bool ScraperEpisode(int id, int seasonNumber, int episodeNumber, CTmdbEpisodeInfo& episode);
bool ScraperCredits(int id, const std::string& pathTemplate, CCreditsInfo& credits, int seasonNumber = 0,
                    int episodeNumber = 0);

/// Read an answer, or one result of a search. They never fail: what is missing reads as empty or 0.
/// Lists are appended to.
void ParseMovie(const zantobase::CJsonValue& answer, CTmdbMovieInfo& movie);
void ParseTvshow(const zantobase::CJsonValue& answer, CTmdbTvShowInfo& show);
void ParseSeason(const zantobase::CJsonValue& answer, CTmdbSeasonInfo& season);
void ParseSeasonEpisodes(const zantobase::CJsonValue& answer, std::vector<CTmdbEpisodeInfo>& episodes);
void ParseEpisode(const zantobase::CJsonValue& answer, CTmdbEpisodeInfo& episode);

/// Keeps the whole cast, and of the crew only the directors.
void ParseCredits(const zantobase::CJsonValue& answer, CCreditsInfo& credits);

}  // namespace tmdbUtils
