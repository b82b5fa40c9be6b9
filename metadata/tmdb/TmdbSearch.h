#pragma once

#include <string>
#include <vector>

#include "metadata/tmdb/TmdbInfo.h"

namespace tmdbUtils {

/// Append TMDB's candidates for a name; `year` may be empty.
/// True when TMDB answered, even with no candidate.
bool SearchMovie(const std::string& name, const std::string& year, std::vector<CTmdbMovieInfo>& movies);
bool SearchTvshow(const std::string& name, const std::string& year, std::vector<CTmdbTvShowInfo>& shows);

/// The id of the best match (see CTitleSearch), or 0. When no film of that year matches, the one
/// nearest in year does.
int FindMovieId(const std::string& title, const std::string& year);
int FindTvshowId(const std::string& title, const std::string& year);

/// Logs which of the candidates a search for `title` settled on.
void LogSearchResult(const std::vector<CTmdbMovieInfo>& candidates, size_t chosen, const std::string& title,
                     const std::string& year);

}  // namespace tmdbUtils
