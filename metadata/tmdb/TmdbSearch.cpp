/*
 * Searches TMDB by name and settles on one id. SearchMovie() and SearchTvshow() share the Search()
 * template, which sends the request and appends the parsed results to the caller's list.
 * FindMovieId() and FindTvshowId() pass these functions to a CTitleSearch, which runs them and
 * then judges the first candidate. Only films get a second search without the year, decided by the
 * nearest release year.
 */
#include "metadata/tmdb/TmdbSearch.h"

#include <algorithm>
#include <cstdlib>

#include "base/utils/DateTime.h"
#include "base/utils/Log.h"
#include "metadata/AnswerFields.h"
#include "metadata/TitleSearch.h"
#include "metadata/tmdb/TmdbAnswers.h"
#include "metadata/tmdb/TmdbRequest.h"

using namespace zantobase;

namespace tmdbUtils {
namespace {

template <class Info>
bool Search(const char* operation, const std::string& path, const std::string& name, const std::string& year,
            std::vector<Info>& candidates, void (*parse)(const CJsonValue&, Info&)) {
    CJsonValue answer;
    // On failure the candidates stay as they were, so a caller can tell "no answer" from "no
    // match" by the result alone.
    if (!GetInfo(answer, path, MakeParams(name, year))) {
        QMSLog::Log(kLogWarning, "%s: fail strName[%s]", operation, name.c_str());
        return false;
    }
    answerUtils::ReadList(answer["results"], candidates, parse);
    return true;
}

/// A text that is no date counts as the earliest year, so that such a film comes last.
int YearOf(const std::string& date) {
    CDateTime time = CDateTime::Invalid();
    time.ParseW3CDateTime(date);
    return time.GetYear();
}

/// Of equally near films, the first.
size_t NearestInYear(const std::vector<CTmdbMovieInfo>& movies, int year) {
    const auto distance = [year](const CTmdbMovieInfo& movie) {
        return std::abs(YearOf(movie.releaseDate) - year);
    };
    // The list must not be empty, or the index returned would lie past its end. For 2010, films of
    // 2008, 2011 and 2009 are 2, 1 and 1 years away, so index 1 wins.
    return std::ranges::min_element(movies, {}, distance) - movies.begin();
}

}  // namespace

bool SearchMovie(const std::string& name, const std::string& year, std::vector<CTmdbMovieInfo>& movies) {
    return Search("SearchMovie", "/search/movie", name, year, movies, ParseMovie);
}

bool SearchTvshow(const std::string& name, const std::string& year, std::vector<CTmdbTvShowInfo>& shows) {
    return Search("SearchTvshow", "/search/tv", name, year, shows, ParseTvshow);
}

int FindMovieId(const std::string& title, const std::string& year) {
    CTitleSearch search(title, CTitleSearch::CutRule::ThreeWords);
    std::vector<CTmdbMovieInfo> movies = search.Run(SearchMovie, year);
    if (!movies.empty()) {
        // Only the first candidate is judged. Its rejection ends the search with 0; the attempt
        // without a year is for an empty list alone.
        if (!search.Accepts(movies.front().title)) {
            return 0;
        }
        LogSearchResult(movies, 0, title, year);
        return movies.front().id;
    }

    // The year in a file's name is often that of a later release.
    if (year.empty() || !SearchMovie(search.CurrentTitle(), "", movies) || movies.empty()) {
        return 0;
    }
    const size_t nearest = NearestInYear(movies, YearOf(year));
    if (movies.size() > 1) {
        LogSearchResult(movies, nearest, title, year);
    }
    return movies[nearest].id;
}

int FindTvshowId(const std::string& title, const std::string& year) {
    CTitleSearch search(title, CTitleSearch::CutRule::AnyBlank);
    const std::vector<CTmdbTvShowInfo> shows = search.Run(SearchTvshow, year);
    // The empty check must come first, as front() needs an element.
    return !shows.empty() && search.Accepts(shows.front().title) ? shows.front().id : 0;
}

void LogSearchResult(const std::vector<CTmdbMovieInfo>& candidates, size_t chosen, const std::string& title,
                     const std::string& year) {
    const auto describe = [](const CTmdbMovieInfo& movie) {
        return "(" + movie.releaseDate + "|" + movie.title + "),";
    };
    std::string list;
    for (const CTmdbMovieInfo& movie : candidates) {
        list += describe(movie);
    }
    // An index past the end logs an empty result instead of reading outside the list.
    const std::string result = chosen < candidates.size() ? describe(candidates[chosen]) : "";
    QMSLog::Log(kLogDebug, "tmdbutils: search[%s|%s], get result[%s] from list[%s]", title.c_str(),
                year.c_str(), result.c_str(), list.c_str());
}

}  // namespace tmdbUtils
