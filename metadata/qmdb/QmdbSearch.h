#pragma once

#include <string>
#include <vector>

#include "metadata/qmdb/QmdbInfo.h"

namespace qmdbUtils {

/// Append the service's candidates for a query; `year` may be empty, and is not sent for shows.
/// True when the service answered, even with no candidate.
bool SearchMovie(const std::string& query, const std::string& year, std::vector<CQmdbMovieInfo>& movies);
bool SearchAv(const std::string& query, const std::string& year, std::vector<CQmdbAvInfo>& titles);
bool SearchTv(const std::string& query, const std::string& year, std::vector<CQmdbTvShowInfo>& shows);

/// The id of the first candidate (see CTitleSearch), whatever its title; empty when there is none.
std::string FindMovieId(const std::string& title, const std::string& year);
std::string FindAvId(const std::string& title, const std::string& year);
std::string FindTvId(const std::string& title, const std::string& year);

}  // namespace qmdbUtils
