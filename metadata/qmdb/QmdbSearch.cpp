#include "metadata/qmdb/QmdbSearch.h"

#include "metadata/AnswerFields.h"
#include "metadata/TitleSearch.h"
#include "metadata/qmdb/QmdbAnswers.h"
#include "metadata/qmdb/QmdbRequest.h"

using zantobase::CJsonValue;

namespace qmdbUtils {
namespace {

using CutRule = CTitleSearch::CutRule;

template <class Info>
bool Search(const std::string& kind, const std::string& query, const std::string& year,
            std::vector<Info>& candidates, void (*parse)(const CJsonValue&, Info&)) {
    QmdbRequest request = MakeRequest();
    request.query = query;
    request.year = year;
    CJsonValue answer;
    if (!GetInfo(answer, kind, request)) {
        return false;
    }
    answerUtils::ReadList(answer["results"], candidates, parse);
    return true;
}

/// An empty record when there is no candidate.
template <class Info>
Info FindFirst(CTitleSearch::Search<Info> search, CutRule cutRule, const std::string& title,
               const std::string& year) {
    std::vector<Info> candidates = CTitleSearch(title, cutRule).Run(search, year);
    return candidates.empty() ? Info() : std::move(candidates.front());
}

}  // namespace

bool SearchMovie(const std::string& query, const std::string& year, std::vector<CQmdbMovieInfo>& movies) {
    return Search("search_movies", query, year, movies, ParseMovie);
}

bool SearchAv(const std::string& query, const std::string& year, std::vector<CQmdbAvInfo>& titles) {
    return Search("search_av", query, year, titles, ParseAv);
}

bool SearchTv(const std::string& query, const std::string& year, std::vector<CQmdbTvShowInfo>& shows) {
    return Search("search_tv", query, year, shows, ParseTvShow);
}

std::string FindMovieId(const std::string& title, const std::string& year) {
    return FindFirst(SearchMovie, CutRule::ThreeWords, title, year).serviceId;
}

std::string FindAvId(const std::string& title, const std::string& year) {
    return FindFirst(SearchAv, CutRule::ThreeWords, title, year).avId;
}

std::string FindTvId(const std::string& title, const std::string& year) {
    return FindFirst(SearchTv, CutRule::AnyBlank, title, year).serviceId;
}

}  // namespace qmdbUtils
