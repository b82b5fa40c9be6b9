/*
 * Gets films, shows and av titles from TMDB and QMDB and writes them as JSON. The data passes
 * three stages: a service function fills that service's own record, a converter turns it into the
 * common record, and a writer puts that into the JSON value. Operations that work from a title
 * fall back from TMDB to QMDB for films and shows, while those that take an id ask one service and
 * write the form even after a failure.
 */
#include "metadata/FileScraper.h"

#include "base/utils/ElapsedTime.h"
#include "base/utils/Log.h"
#include "metadata/InfoConvert.h"
#include "metadata/InfoJson.h"
#include "metadata/qmdb/QmdbAnswers.h"
#include "metadata/qmdb/QmdbSearch.h"
#include "metadata/qmdb/VideoScraperQmdb.h"
#include "metadata/tmdb/TmdbAnswers.h"
#include "metadata/tmdb/TmdbSearch.h"
#include "metadata/tmdb/VideoScraperTmdb.h"

using namespace infoUtils;
using namespace zantobase;

namespace {

// Wraps a converter that fills an out parameter, so that its result can be passed straight on as
// an argument. The target starts default-made, so converters that append begin with an empty list.
template <class Source, class Common>
Common Converted(const Source& source, void (*convert)(const Source&, Common&)) {
    Common common;
    convert(source, common);
    return common;
}

// `Source` is a service's whole list of candidates here, not one record. False means that the
// search call failed, and only then does a caller's `||` go on to the next service; `list` is
// untouched in that case.
template <class Source, class Common>
bool SearchInto(CJsonValue& list, const CScanner& request,
                bool (*search)(const std::string&, const std::string&, Source&),
                void (*convert)(const Source&, Common&), void (*write)(const Common&, CJsonValue&)) {
    Source candidates;
    if (!search(request.m_title, request.m_year, candidates)) {
        return false;
    }
    write(Converted(candidates, convert), list);
    return true;
}

/// One service's records of a show, and their way into the TV form.
template <class Show, class Season, class Episode, auto convertShow, auto convertSeason, auto convertEpisodes>
struct TvRecords {
    Show show;
    std::optional<Season> season;
    std::vector<Episode> episodes;

    // A season that was not fetched goes out as a default CSeasonInfo, so WriteTvJson gets all
    // three parts either way.
    void WriteTo(CJsonValue& value) const {
        WriteTvJson(Converted(show, convertShow), season ? Converted(*season, convertSeason) : CSeasonInfo(),
                    Converted(episodes, convertEpisodes), value);
    }
};

using TmdbTv = TvRecords<CTmdbTvShowInfo, CTmdbSeasonInfo, CTmdbEpisodeInfo, ConvertTmdbTvShow,
                         ConvertTmdbSeason, ConvertTmdbEpisodeList>;
using QmdbTv = TvRecords<CQmdbTvShowInfo, CQmdbSeasonInfo, CQmdbEpisodeInfo, ConvertQmdbTvShow,
                         ConvertQmdbSeason, ConvertQmdbEpisodeList>;

/// Returns `succeeded`.
bool LogResult(const char* operation, const char* service, bool succeeded) {
    QMSLog::Log(kLogNotice, "CFileScraper::%s: scraping by %s, result[%s]", operation, service,
                CVideoScraperBase::Outcome(succeeded));
    return succeeded;
}

/// Logs the start of a scrape, and its duration at the end of the scope.
class ScrapeLog {
public:
    ScrapeLog(const char* operation, const CScanner& request) {
        QMSLog::Log(kLogInfo, "CFileScraper::%s: scraper file[%s]", operation,
                    request.m_redactedPath.c_str());
    }
    ~ScrapeLog() {
        QMSLog::Log(kLogInfo, "fileScraper: scraper end, duration[%ums]", GetElapsedMillis() - m_start);
    }

private:
    // Set before the constructor's body runs, so the duration includes writing the start line.
    const uint32_t m_start = GetElapsedMillis();
};

// The credits are asked for even when the show failed, and their outcome is not reported: only the
// show's own fetch decides the return value.
bool FetchTmdbShow(int id, CTmdbTvShowInfo& show) {
    const bool fetched = tmdbUtils::ScraperTvshow(id, show);
    tmdbUtils::ScraperCredits(id, tmdbUtils::kShowCreditsPath, show.credits);
    return fetched;
}

}  // namespace

bool CFileScraper::SearchMovie(CJsonValue& list) const {
    return SearchInto(list, *this, tmdbUtils::SearchMovie, ConvertTmdbMovieList, WriteMovieSearchItem) ||
           SearchInto(list, *this, qmdbUtils::SearchMovie, ConvertQmdbMovieList, WriteMovieSearchItem);
}

bool CFileScraper::SearchTvshow(CJsonValue& list) const {
    return SearchInto(list, *this, tmdbUtils::SearchTvshow, ConvertTmdbTvShowList, WriteTvSearchItem) ||
           SearchInto(list, *this, qmdbUtils::SearchTv, ConvertQmdbTvShowList, WriteTvSearchItem);
}

bool CFileScraper::SearchAv(CJsonValue& list) const {
    return SearchInto(list, *this, qmdbUtils::SearchAv, ConvertQmdbAvList, WriteAvSearchItem);
}

bool CFileScraper::ScraperMovie(CJsonValue& value) const {
    const ScrapeLog log("ScraperMovie", *this);
    // Each service below fills a fresh record of its own, so what a failed TMDB attempt left
    // behind cannot mix into the QMDB answer, and `value` is written only after a success.
    if (CTmdbMovieInfo movie;
        LogResult("ScraperMovieByTMDB", "tmdb", CVideoScraperTmdb().ScraperMovie(*this, movie))) {
        WriteMovieJson(Converted(movie, ConvertTmdbMovie), value);
        return true;
    }
    if (CQmdbMovieInfo movie;
        LogResult("ScrapingByQMDB", "qmdb", CVideoScraperQmdb().ScraperMovie(*this, movie))) {
        WriteMovieJson(Converted(movie, ConvertQmdbMovie), value);
        return true;
    }
    return false;
}

bool CFileScraper::ScraperTv(CJsonValue& value) const {
    const ScrapeLog log("ScraperTv", *this);
    if (TmdbTv tv; LogResult("ScraperTvByTMDB", "tmdb",
                             CVideoScraperTmdb().ScraperTv(*this, tv.show, tv.season, tv.episodes))) {
        tv.WriteTo(value);
        return true;
    }
    if (QmdbTv tv; CVideoScraperQmdb().ScraperTv(*this, tv.show, tv.season, tv.episodes)) {
        tv.WriteTo(value);
        return true;
    }
    return false;
}

bool CFileScraper::ScraperAv(CJsonValue& value) const {
    // An av title takes two steps: title and year give an id, and the id gives the details.
    const std::string id = qmdbUtils::FindAvId(m_title, m_year);
    if (id.empty()) {
        QMSLog::Log(kLogWarning, "qmdbScraper[]: failed to get av info");
        return false;
    }
    CQmdbAvInfo title;
    if (!qmdbUtils::GetAvInfo(id, title)) {
        return false;
    }
    WriteAvJson(Converted(title, ConvertQmdbAv), value);
    return true;
}

// Only the film's details decide the result; a film whose credits could not be fetched still
// counts as fetched.
bool CFileScraper::ScraperMovieByTMDBId(int id, CTmdbMovieInfo& movie, CJsonValue& value) {
    const bool fetched = tmdbUtils::ScraperMovie(id, movie);
    tmdbUtils::ScraperCredits(id, tmdbUtils::kMovieCreditsPath, movie.credits);
    WriteMovieJson(Converted(movie, ConvertTmdbMovie), value);
    return LogResult("ScraperMovieByTMDBId", "tmdb", fetched);
}

bool CFileScraper::ScraperTvByTMDBId(int id, CTmdbTvShowInfo& show, CJsonValue& value) {
    const bool fetched = FetchTmdbShow(id, show);
    // The caller's record is copied into a temporary whose season stays unset and whose episode
    // list stays empty.
    TmdbTv{.show = show}.WriteTo(value);
    return LogResult("ScraperTvByTMDBId", "tmdb", fetched);
}

// A season of 10 episodes costs 14 calls to tmdbUtils, one after the other: show, show credits,
// season, season credits and 10 times episode credits.
bool CFileScraper::ScraperTvSeasonByTMDBId(int id, int seasonNumber, CTmdbSeasonInfo& season,
                                           CJsonValue& value) {
    TmdbTv tv;
    bool fetched = FetchTmdbShow(id, tv.show);
    if (fetched) {
        fetched = tmdbUtils::ScraperSeason(id, seasonNumber, season, tv.episodes);
        tmdbUtils::ScraperCredits(id, tmdbUtils::kSeasonCreditsPath, season.credits, seasonNumber);
    }
    // After a failed show this list is still empty, so no further calls are made.
    for (CTmdbEpisodeInfo& episode : tv.episodes) {
        tmdbUtils::ScraperCredits(id, tmdbUtils::kEpisodeCreditsPath, episode.credits, seasonNumber,
                                  episode.episodeNumber);
    }
    // Copied only now, after the credits went into `season`; an earlier copy would miss them.
    tv.season = season;
    tv.WriteTo(value);
    return LogResult("ScraperTvSeasonByTMDBId", "tmdb", fetched);
}

bool CFileScraper::ScraperMovieByQmdbId(const std::string& id, CQmdbMovieInfo& movie, CJsonValue& value) {
    const bool fetched = qmdbUtils::GetMovieInfo(id, movie);
    WriteMovieJson(Converted(movie, ConvertQmdbMovie), value);
    return fetched;
}

bool CFileScraper::ScraperTvSeasonByQmdbId(const std::string& id, int seasonNumber, CQmdbSeasonInfo& season,
                                           CJsonValue& value) {
    QmdbTv tv;
    // `&&` skips the season when the show failed, and `season` then goes out as the caller passed
    // it.
    const bool fetched =
        qmdbUtils::GetTvInfo(id, tv.show) && qmdbUtils::GetSeasonInfo(id, seasonNumber, season, tv.episodes);
    tv.season = season;
    tv.WriteTo(value);
    return fetched;
}
