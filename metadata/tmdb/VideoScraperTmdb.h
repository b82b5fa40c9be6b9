#pragma once

#include "metadata/VideoScraperBase.h"
#include "metadata/tmdb/TmdbInfo.h"

/// Finds a title at TMDB and fetches it with its credits. After false the records are of no use.
class CVideoScraperTmdb : public CVideoScraperBase {
public:
    /// The show, the requested season and the requested episodes, as FetchRequested() tells.
    bool ScraperTv(const CScanner& request, CTmdbTvShowInfo& show, std::optional<CTmdbSeasonInfo>& season,
                   std::vector<CTmdbEpisodeInfo>& episodes) const;
    bool ScraperMovie(const CScanner& request, CTmdbMovieInfo& movie) const;

private:
    static bool ProcessTvInfo(const CScanner& request, CTmdbTvShowInfo& show,
                              std::optional<CTmdbSeasonInfo>& season,
                              std::vector<CTmdbEpisodeInfo>& episodes);
    static bool ProcessMovieInfo(const CScanner& request, CTmdbMovieInfo& movie);
};
