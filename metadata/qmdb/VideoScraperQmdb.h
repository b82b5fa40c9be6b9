#pragma once

#include "metadata/VideoScraperBase.h"
#include "metadata/qmdb/QmdbInfo.h"

/// Finds a title at the metadata service and fetches it with its credits. After false the records are of no
/// use.
class CVideoScraperQmdb : public CVideoScraperBase {
public:
    /// The show, the requested season and the requested episodes, as FetchRequested() tells.
    bool ScraperTv(const CScanner& request, CQmdbTvShowInfo& show, std::optional<CQmdbSeasonInfo>& season,
                   std::vector<CQmdbEpisodeInfo>& episodes) const;
    bool ScraperMovie(const CScanner& request, CQmdbMovieInfo& movie) const;

private:
    static bool ProcessTvInfo(const CScanner& request, CQmdbTvShowInfo& show,
                              std::optional<CQmdbSeasonInfo>& season,
                              std::vector<CQmdbEpisodeInfo>& episodes);
    static bool ProcessMovieInfo(const CScanner& request, CQmdbMovieInfo& movie);
};
