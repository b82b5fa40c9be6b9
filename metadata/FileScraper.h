#pragma once

#include <string>

#include "base/utils/JsonValue.h"
#include "metadata/qmdb/QmdbInfo.h"
#include "metadata/scan/Scanner.h"
#include "metadata/tmdb/TmdbInfo.h"

/// One search or scrape. Fill in the title and year (or the path, and run ScanPath), set the
/// current language, and call one operation, which blocks while it asks the services: TMDB first,
/// the metadata service when TMDB has nothing. Only the metadata service knows av titles.
class CFileScraper : public CScanner {
public:
    /// Append one item per candidate to `list`. True when a service answered, even with no candidate.
    bool SearchMovie(zantobase::CJsonValue& list) const;
    bool SearchTvshow(zantobase::CJsonValue& list) const;
    bool SearchAv(zantobase::CJsonValue& list) const;

    /// Write the best match to `value`; for a show, with the requested season and episodes.
    /// False, with `value` untouched, when no service has it.
    bool ScraperMovie(zantobase::CJsonValue& value) const;
    bool ScraperTv(zantobase::CJsonValue& value) const;
    bool ScraperAv(zantobase::CJsonValue& value) const;

    /// Fetch one title from the service that gave its id, into the record and into `value`. A show
    /// comes with an empty season, a season with its show and all its episodes.
    /// After false, `value` holds a form with empty fields, which is of no use.
    static bool ScraperMovieByTMDBId(int id, CTmdbMovieInfo& movie, zantobase::CJsonValue& value);
    static bool ScraperTvByTMDBId(int id, CTmdbTvShowInfo& show, zantobase::CJsonValue& value);
    static bool ScraperTvSeasonByTMDBId(int id, int seasonNumber, CTmdbSeasonInfo& season,
                                        zantobase::CJsonValue& value);
    static bool ScraperMovieByQmdbId(const std::string& id, CQmdbMovieInfo& movie,
                                     zantobase::CJsonValue& value);
    static bool ScraperTvSeasonByQmdbId(const std::string& id, int seasonNumber, CQmdbSeasonInfo& season,
                                        zantobase::CJsonValue& value);
};
