#include "metadata/qmdb/VideoScraperQmdb.h"

#include "base/utils/Log.h"
#include "metadata/qmdb/QmdbAnswers.h"
#include "metadata/qmdb/QmdbSearch.h"

using namespace qmdbUtils;
using namespace zantobase;

bool CVideoScraperQmdb::ScraperTv(const CScanner& request, CQmdbTvShowInfo& show,
                                  std::optional<CQmdbSeasonInfo>& season,
                                  std::vector<CQmdbEpisodeInfo>& episodes) const {
    const char* const label = "CVideoScraperQmdb::ScraperTv";
    return RunLogged(label, label, request, [&] { return ProcessTvInfo(request, show, season, episodes); });
}

bool CVideoScraperQmdb::ScraperMovie(const CScanner& request, CQmdbMovieInfo& movie) const {
    return RunLogged("qmdbScraper[]", "qmdbScraperMovie", request,
                     [&] { return ProcessMovieInfo(request, movie); });
}

bool CVideoScraperQmdb::ProcessTvInfo(const CScanner& request, CQmdbTvShowInfo& show,
                                      std::optional<CQmdbSeasonInfo>& season,
                                      std::vector<CQmdbEpisodeInfo>& episodes) {
    const std::string id = FindTvId(request.m_title, request.m_year);
    if (id.empty()) {
        QMSLog::Log(kLogWarning, "CVideoScraperQmdb::ProcessTvInfo: failed to get tv info");
        return false;
    }
    const auto fetchSeason = [&](CQmdbSeasonInfo& fetched) {
        std::vector<CQmdbEpisodeInfo> unrequested;
        return GetSeasonInfo(id, request.m_requestedSeason, fetched, unrequested);
    };
    const auto fetchEpisode = [&](int number, CQmdbEpisodeInfo& fetched) {
        return GetEpisodeInfo(id, request.m_requestedSeason, number, fetched);
    };
    return GetTvInfo(id, show) && FetchRequested(request, season, episodes, fetchSeason, fetchEpisode);
}

bool CVideoScraperQmdb::ProcessMovieInfo(const CScanner& request, CQmdbMovieInfo& movie) {
    const std::string id = FindMovieId(request.m_title, request.m_year);
    if (id.empty()) {
        QMSLog::Log(kLogWarning, "qmdbScraper[]: failed to get movie info");
        return false;
    }
    return GetMovieInfo(id, movie);
}
