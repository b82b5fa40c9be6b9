/*
 * Turns a host's JSON requests into calls of the scraper and the scanner, and their results into
 * JSON text. An operation with a JSON answer gives `Answer` its own string in `m_answers` and a
 * callable that does the work. `ByName` and `ByPath` build such callables around a method of
 * `CFileScraper`, and `ById` serves the lookups by source and id. The returned pointer leads into
 * that string, so it holds until the same operation is called again. Exceptions from the work
 * become an empty text, or false where the answer is a bool.
 */
#include "cinedexapi/CinedexAPIImp.h"

#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/StringUtils.h"
#include "metadata/CurrentLanguage.h"
#include "metadata/FileScraper.h"

using zantobase::CJsonReader;
using zantobase::CJsonValue;
using zantobase::CJsonWriter;

namespace {

using ScrapeOperation = bool (CFileScraper::*)(CJsonValue&) const;

// A null `json` is read as empty text. The parsed document is a temporary that dies with this
// statement, so its "params" are moved out, which spares copying the tree.
CJsonValue ReadParams(const char* json) {
    return std::move(CJsonReader::Parse(zantobase::StringUtils::OrEmpty(json))["params"]);
}

/// The frame of every JSON operation: `work` turns the parameters into the answer, or into null for the
/// empty text. `json` may be the operation's previous answer, so `text` is replaced last.
template <typename Work>
const char* Answer(std::string& text, const char* json, Work work) {
    try {
        // Finished before `text` changes: a host may pass the text it got from SearchMovie back
        // into SearchMovie, and `json` then points into `text` itself.
        const CJsonValue answer = work(ReadParams(json));
        text = answer.IsNull() ? std::string() : CJsonWriter::Write(answer, /*compact=*/true);
    } catch (...) {
        // Drops the previous answer, which the host would otherwise take for the result of this
        // call.
        text.clear();
    }
    return text.c_str();
}

/// The member stays null when nothing is found.
CJsonValue Scrape(CFileScraper& scraper, const CJsonValue& params, ScrapeOperation operation,
                  const char* member) {
    scraper.m_language = params["language"].AsString();
    SetCurrentLanguage(scraper.m_language);
    // What the operation returns is not looked at. Even without a find the answer is an object
    // with a null member, so the host gets that object as text and not the empty text that a
    // failed `ById` leads to.
    CJsonValue answer;
    (scraper.*operation)(answer[member]);
    return answer;
}

// The callable runs inside `Answer`, after this function has returned, so it captures by value. It
// copies only the pointer `member`, which therefore has to be a string literal or live as long.
auto ByName(ScrapeOperation operation, const char* member) {
    return [=](const CJsonValue& params) {
        CFileScraper scraper;
        scraper.m_title = params["name"].AsString();
        scraper.m_year = params["year"].AsString();
        return Scrape(scraper, params, operation, member);
    };
}

/// A name that the scan refuses leaves the title empty, and the scrape then finds nothing.
CFileScraper Scan(const CJsonValue& params) {
    CFileScraper scraper;
    scraper.m_mediaPath = params["path"].AsString();
    // Reads the path set above and leaves its findings in the scraper's own fields, from which the
    // scrape or ParseMediaPath takes them.
    scraper.ScanPath();
    return scraper;
}

auto ByPath(ScrapeOperation operation, const char* member) {
    return [=](const CJsonValue& params) {
        CFileScraper scraper = Scan(params);
        return Scrape(scraper, params, operation, member);
    };
}

/// `fetch` gets the source's name and the member to fill, and tells whether it could.
template <typename Fetch>
CJsonValue ById(const CJsonValue& params, const char* member, Fetch fetch) {
    CJsonValue answer;
    // The condition is evaluated first, so `fetch` has filled the member before `answer` is moved.
    // On failure a half-filled member is dropped with `answer`, and the null returned instead
    // becomes the empty text.
    return fetch(params["strMediaSource"].AsString(), answer[member]) ? std::move(answer) : CJsonValue();
}

}  // namespace

// The first call builds the instance, and later ones return the same pointer. It stays owned here,
// so a caller must not delete it.
ICinedexAPI* GetCinedexApiInstance() {
    // Built after everything that loading builds, and so destroyed first: its threads end while all that
    // they use is still there.
    static CinedexAPIImp instance;
    return &instance;
}

const char* CinedexAPIImp::SearchMovie(const char* json) {
    return Answer(m_answers.movieList, json, ByName(&CFileScraper::SearchMovie, "movieInfoList"));
}

const char* CinedexAPIImp::ScrapeMovieByPath(const char* json) {
    return Answer(m_answers.movieByPath, json, ByPath(&CFileScraper::ScraperMovie, "movieInfo"));
}

// Shares the member name "movieInfo" with ScrapeMovieByPath but not the string, so an answer of
// one survives a call of the other.
const char* CinedexAPIImp::ScrapeMovieByName(const char* json) {
    return Answer(m_answers.movieByName, json, ByName(&CFileScraper::ScraperMovie, "movieInfo"));
}

const char* CinedexAPIImp::SearchAv(const char* json) {
    return Answer(m_answers.avList, json, ByName(&CFileScraper::SearchAv, "avInfoList"));
}

const char* CinedexAPIImp::ScrapeAvByPath(const char* json) {
    return Answer(m_answers.avByPath, json, ByPath(&CFileScraper::ScraperAv, "avInfo"));
}

const char* CinedexAPIImp::ScrapeAvByName(const char* json) {
    return Answer(m_answers.avByName, json, ByName(&CFileScraper::ScraperAv, "avInfo"));
}

const char* CinedexAPIImp::SearchTv(const char* json) {
    return Answer(m_answers.tvList, json, ByName(&CFileScraper::SearchTvshow, "tvInfoList"));
}

const char* CinedexAPIImp::ScrapeTvByName(const char* json) {
    return Answer(m_answers.tvByName, json, ByName(&CFileScraper::ScraperTv, "tvInfo"));
}

// Does not use `ByPath`, because the wanted season and episodes have to reach the scraper between
// the scan and the scrape. An "iEpisodes" of [3,4] appends 3 and 4 in that order; an empty list
// appends nothing.
const char* CinedexAPIImp::ScrapeTvByPath(const char* json) {
    return Answer(m_answers.tvByPath, json, [](const CJsonValue& params) {
        CFileScraper scraper = Scan(params);
        scraper.m_requestedSeason = params["iSeason"].AsInt32();
        const CJsonValue& episodes = params["iEpisodes"];
        for (uint32_t i = 0; i < episodes.Size(); ++i) {
            scraper.m_requestedEpisodes.push_back(episodes[i].AsInt32());
        }
        return Scrape(scraper, params, &CFileScraper::ScraperTv, "tvInfo");
    });
}

const char* CinedexAPIImp::ScrapeMovieById(const char* json) {
    return Answer(m_answers.movieById, json, [](const CJsonValue& params) {
        // The lookups by id are static and get no language argument, so it has to be set before
        // they run.
        SetCurrentLanguage(params["language"].AsString());
        return ById(params, "movieInfo", [&](const std::string& source, CJsonValue& member) {
            // The source also decides which id counts: "tmdb" reads the number "id", "qmdb" the
            // text "strMediaId". Any other source yields false without a lookup, and so the empty
            // text.
            if (source == "tmdb") {
                CTmdbMovieInfo movie;
                return CFileScraper::ScraperMovieByTMDBId(params["id"].AsInt32(), movie, member);
            }
            CQmdbMovieInfo movie;
            return source == "qmdb" &&
                   CFileScraper::ScraperMovieByQmdbId(params["strMediaId"].AsString(), movie, member);
        });
    });
}

const char* CinedexAPIImp::ScrapeTvById(const char* json) {
    return Answer(m_answers.tvById, json, [](const CJsonValue& params) {
        return ById(params, "tvInfo", [&](const std::string& source, CJsonValue& member) {
            // Needed only as an argument of the call; the host's answer is what arrives in
            // `member`.
            CTmdbTvShowInfo show;
            return source == "tmdb" && CFileScraper::ScraperTvByTMDBId(params["id"].AsInt32(), show, member);
        });
    });
}

const char* CinedexAPIImp::ScrapeTvSeasonById(const char* json) {
    return Answer(m_answers.tvSeasonById, json, [](const CJsonValue& params) {
        SetCurrentLanguage(params["language"].AsString());
        const int number = params["iSeason"].AsInt32();
        return ById(params, "tvInfo", [&](const std::string& source, CJsonValue& member) {
            if (source == "tmdb") {
                CTmdbSeasonInfo season;
                return CFileScraper::ScraperTvSeasonByTMDBId(params["id"].AsInt32(), number, season, member);
            }
            CQmdbSeasonInfo season;
            return source == "qmdb" && CFileScraper::ScraperTvSeasonByQmdbId(params["strMediaId"].AsString(),
                                                                             number, season, member);
        });
    });
}

// Ignores its input and returns a literal, so it needs no string in `m_answers`.
const char* CinedexAPIImp::ReservedJsonCall(const char* /*json*/) {
    return "";
}

const char* CinedexAPIImp::ParseMediaPath(const char* json) {
    return Answer(m_answers.mediaPath, json, [](const CJsonValue& params) {
        // Only the name is taken apart here; no scrape follows. The five members are set whatever
        // the scan made of the path.
        const CFileScraper scan = Scan(params);
        CJsonValue answer;
        answer["Name"] = scan.m_baseName;
        answer["Year"] = scan.m_year;
        answer["Season"] = scan.m_season;
        answer["Episode"] = scan.m_episode;
        answer["IsTvShow"] = scan.m_mediaType == MediaType::TvShow;
        return answer;
    });
}

const char* CinedexAPIImp::ParseDiscName(const char* json) {
    return Answer(m_answers.discName, json, [](const CJsonValue& params) {
        // Both are filled by reference. A name in which the parser finds nothing to set gives an
        // empty "tvName" and season 0.
        std::string title;
        int season = 0;
        CScanner::ParseDiscTvName(params["discName"].AsString(), title, season);
        CJsonValue answer;
        answer["tvName"] = title;
        answer["iSeason"] = season;
        return answer;
    });
}

// The try block spans the whole body, so text that cannot be read also gives false, which the host
// cannot tell from a name that is no episode's.
bool CinedexAPIImp::IsEpisodeName(const char* json) try {
    return CScanner::IsEpisodeName(ReadParams(json)["path"].AsString());
} catch (...) {
    return false;
}
