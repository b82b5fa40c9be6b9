#pragma once

#include <string>
#include <vector>

#include "metadata/MediaInfo.h"
#include "metadata/qmdb/QmdbInfo.h"
#include "metadata/tmdb/TmdbInfo.h"

// From each service's records to the common ones. A target record is a fresh one; a target list is
// appended to. Dates are cut to their year, except that of the metadata service's films.
namespace infoUtils {

/// The first four characters of `date`; "0" when it is empty.
std::string GetYearFromDate(const std::string& date);

/// The URL for one of the metadata service's image paths; empty for an empty path.
std::string GetQmdbImageUrl(const std::string& path);

void ConvertTmdbMovie(const CTmdbMovieInfo& from, CMovieInfo& to);
void ConvertTmdbMovieList(const std::vector<CTmdbMovieInfo>& from, std::vector<CMovieInfo>& to);
void ConvertTmdbTvShow(const CTmdbTvShowInfo& from, CTvShowInfo& to);
void ConvertTmdbTvShowList(const std::vector<CTmdbTvShowInfo>& from, std::vector<CTvShowInfo>& to);
void ConvertTmdbSeason(const CTmdbSeasonInfo& from, CSeasonInfo& to);
void ConvertTmdbEpisodeList(const std::vector<CTmdbEpisodeInfo>& from, std::vector<CEpisodeInfo>& to);

void ConvertQmdbMovie(const CQmdbMovieInfo& from, CMovieInfo& to);
void ConvertQmdbMovieList(const std::vector<CQmdbMovieInfo>& from, std::vector<CMovieInfo>& to);
void ConvertQmdbAv(const CQmdbAvInfo& from, CMovieInfo& to);
void ConvertQmdbAvList(const std::vector<CQmdbAvInfo>& from, std::vector<CMovieInfo>& to);
void ConvertQmdbTvShow(const CQmdbTvShowInfo& from, CTvShowInfo& to);
void ConvertQmdbTvShowList(const std::vector<CQmdbTvShowInfo>& from, std::vector<CTvShowInfo>& to);
void ConvertQmdbSeason(const CQmdbSeasonInfo& from, CSeasonInfo& to);
void ConvertQmdbEpisodeList(const std::vector<CQmdbEpisodeInfo>& from, std::vector<CEpisodeInfo>& to);

}  // namespace infoUtils
