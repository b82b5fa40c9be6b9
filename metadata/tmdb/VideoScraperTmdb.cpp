/*
 * Resolves a scan request to a TMDB id, then fetches the records and credits for that id. The
 * public methods wrap the static Process functions in RunLogged(); those do the work and keep no
 * state, writing only to the caller's records. For shows, FetchRequested() receives two callbacks
 * that fetch a season or an episode.
 */
#include "metadata/tmdb/VideoScraperTmdb.h"

#include "base/utils/Log.h"
#include "metadata/tmdb/TmdbAnswers.h"
#include "metadata/tmdb/TmdbSearch.h"

using namespace tmdbUtils;
using namespace zantobase;

bool CVideoScraperTmdb::ScraperTv(const CScanner& request, CTmdbTvShowInfo& show,
                                  std::optional<CTmdbSeasonInfo>& season,
                                  std::vector<CTmdbEpisodeInfo>& episodes) const {
    const char* const label = "CVideoScraperTmdb::ScraperTv";
    return RunLogged(label, label, request, [&] { return ProcessTvInfo(request, show, season, episodes); });
}

bool CVideoScraperTmdb::ScraperMovie(const CScanner& request, CTmdbMovieInfo& movie) const {
    const char* const label = "CVideoScraperTmdb::ScraperMovie";
    return RunLogged(label, label, request, [&] { return ProcessMovieInfo(request, movie); });
}

// A title without its credits is still worth having, so the results of those requests are not looked at.

bool CVideoScraperTmdb::ProcessTvInfo(const CScanner& request, CTmdbTvShowInfo& show,
                                      std::optional<CTmdbSeasonInfo>& season,
                                      std::vector<CTmdbEpisodeInfo>& episodes) {
    const int id = FindTvshowId(request.m_title, request.m_year);
    // The search reports "no match" as 0, so nothing further is requested without a real id.
    if (id <= 0) {
        QMSLog::Log(kLogWarning, "CVideoScraperTmdb::ProcessTvInfo: failed to get tv info");
        return false;
    }
    const int seasonNumber = request.m_requestedSeason;
    // Both callbacks capture local variables by reference and so must not be used after this
    // function returns.
    const auto fetchSeason = [&](CTmdbSeasonInfo& fetched) {
        // ScraperSeason() also delivers the season's episodes. They are dropped here, because the
        // requested ones are fetched singly by fetchEpisode.
        std::vector<CTmdbEpisodeInfo> unrequested;
        if (!ScraperSeason(id, seasonNumber, fetched, unrequested)) {
            return false;
        }
        ScraperCredits(id, kSeasonCreditsPath, fetched.credits, seasonNumber);
        return true;
    };
    const auto fetchEpisode = [&](int number, CTmdbEpisodeInfo& fetched) {
        if (!ScraperEpisode(id, seasonNumber, number, fetched)) {
            return false;
        }
        ScraperCredits(id, kEpisodeCreditsPath, fetched.credits, seasonNumber, number);
        return true;
    };
    ScraperCredits(id, kShowCreditsPath, show.credits);
    // If the show itself cannot be fetched, the short circuit spares the season and episode
    // requests.
    return ScraperTvshow(id, show) && FetchRequested(request, season, episodes, fetchSeason, fetchEpisode);
}

bool CVideoScraperTmdb::ProcessMovieInfo(const CScanner& request, CTmdbMovieInfo& movie) {
    const int id = FindMovieId(request.m_title, request.m_year);
    if (id <= 0) {
        QMSLog::Log(kLogWarning, "CVideoScraperTmdb::ProcessMovieInfo: failed to get movie info");
        return false;
    }
    ScraperCredits(id, kMovieCreditsPath, movie.credits);
    // The qualifier is needed: inside the class, a plain ScraperMovie would find the member of
    // that name, which takes a CScanner, and hide the namespace function.
    return tmdbUtils::ScraperMovie(id, movie);
}
