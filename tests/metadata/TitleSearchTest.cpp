#include <gmock/gmock.h>

#include "base/utils/StringUtils.h"
#include "metadata/qmdb/QmdbSearch.h"
#include "metadata/tmdb/TmdbSearch.h"
#include "tests/support/MetadataServices.h"

using namespace testsupport;
using zantobase::StringUtils::Format;

namespace {

/// A search that the finder must make, as "query|year", and the results that it gets.
struct Step {
    std::string search;
    std::optional<std::string> results = "";
};
constexpr std::nullopt_t kNoAnswer = std::nullopt;

struct Case {
    const char* title;
    const char* year;
    std::vector<Step> steps;
    int id;
};

std::string Found(int id, const char* title, const char* date = "") {
    return Format(R"({"id":%d,"title":"%s","name":"%s","release_date":"%s"})", id, title, title, date);
}

/// Both services' finders, in one form.
using Finder = std::function<int(const std::string& title, const std::string& year)>;

Finder Numeric(std::string (*find)(const std::string&, const std::string&)) {
    return [find](const auto& title, const auto& year) {
        return zantobase::ConvertStringToInt(find(title, year));
    };
}

std::string Describe(const HttpRequest& request) {
    return request.Param("query") + request.Param("q") + "|" + request.Param("year") + request.Param("y");
}

class TitleSearch : public testing::Test, protected MetadataServices {
protected:
    static void Check(HttpStandIn& service, const std::string& path, const Finder& find,
                      const std::vector<Case>& cases) {
        for (const Case& each : cases) {
            SCOPED_TRACE(testing::Message()
                         << path << ", case " << &each - cases.data() << ": " << each.title);
            service.ClearRequests();
            service.Route("GET", path, [&service, steps = each.steps](const HttpRequest&) {
                const size_t index = service.Requests().size() - 1;
                return index < steps.size() && steps[index].results
                           ? HttpAnswer::Ok(R"({"results":[)" + *steps[index].results + "]}")
                           : HttpAnswer::Status(500);
            });

            EXPECT_EQ(find(each.title, each.year), each.id);

            std::vector<std::string> made;
            std::vector<std::string> expected;
            std::ranges::transform(service.Requests(), back_inserter(made), Describe);
            std::ranges::transform(each.steps, back_inserter(expected), &Step::search);
            EXPECT_EQ(made, expected);
        }
    }
};

TEST_F(TitleSearch, TmdbFilmByWholeTitleThenByItsScripts) {
    Check(tmdb, "/3/search/movie", tmdbUtils::FindMovieId,
          {
              {"Alpha", "2000", {{"Alpha|2000", Found(1, "Other") + "," + Found(2, "Alpha")}}, 1},
              {"Al-pha", "", {{"Al-pha|", kNoAnswer}, {"Al pha|", Found(3, "Other")}}, 3},
              {"Alpha 雨", "", {{"Alpha 雨|"}, {"Alpha |"}, {"雨|", Found(4, "Other")}}, 4},
              {"雨", "", {{"雨|"}, {"雨|"}}, 0},
              {"A B", "", {{"A B|"}, {"A B|"}}, 0},
          });
}

TEST_F(TitleSearch, TmdbFilmByShortenedTitleMustBePartOfTheWholeOne) {
    Check(tmdb, "/3/search/movie", tmdbUtils::FindMovieId,
          {
              {"A B C", "1", {{"A B C|1"}, {"A B C|1"}, {"A B|1", Found(1, "A B")}}, 1},
              {"A-B C D", "1", {{"A-B C D|1"}, {"A B C D|1"}, {"A-B C|1", Found(2, "A B C")}}, 2},
              {"A B C", "1", {{"A B C|1"}, {"A B C|1"}, {"A B|1", Found(3, "")}}, 3},
              {"A B C",
               "1",
               {{"A B C|1"}, {"A B C|1"}, {"A B|1", Found(4, "A B D") + "," + Found(5, "A B")}},
               0},
              {"A B C", "1", {{"A B C|1"}, {"A B C|1"}, {"A B|1", Found(6, "a b")}}, 0},
          });
}

TEST_F(TitleSearch, TmdbFilmFallsBackToTheNearestYear) {
    const std::string tie =
        Found(1, "A", "1995-01-01") + "," + Found(2, "A", "2001-12-31") + "," + Found(3, "A", "1999-12-31");
    const std::string undated = Found(4, "A") + "," + Found(5, "A", "2000-13-40");
    Check(tmdb, "/3/search/movie", tmdbUtils::FindMovieId,
          {
              {"A", "2000", {{"A|2000"}, {"A|2000"}, {"A|", tie}}, 2},
              {"A", "2000", {{"A|2000"}, {"A|2000"}, {"A|", undated}}, 4},
              {"A", "2000", {{"A|2000"}, {"A|2000"}, {"A|", undated + "," + Found(6, "A", "1920")}}, 6},
              {"A B C D", "1", {{"A B C D|1"}, {"A B C D|1"}, {"A B C|1"}, {"A B|", Found(7, "Other")}}, 7},
              {"A B C D", "1", {{"A B C D|1"}, {"A B C D|1", kNoAnswer}, {"A B C|"}}, 0},
          });
}

TEST_F(TitleSearch, TmdbShowLosesAWordSoonerAndKeepsItsYear) {
    Check(tmdb, "/3/search/tv", tmdbUtils::FindTvshowId,
          {
              {"A", "1", {{"A|1"}, {"A|1"}}, 0},
              {"A B", "1", {{"A B|1"}, {"A B|1"}, {"A|1", Found(1, "A")}}, 1},
              {"A B", "1", {{"A B|1"}, {"A B|1"}, {"A|1", Found(2, "A C")}}, 0},
              {"A B C", "1", {{"A B C|1"}, {"A B C|1"}, {"A B|1"}}, 0},
              {"A B", "1", {{"A B|1"}, {"A B|1", kNoAnswer}}, 0},
          });
}

TEST_F(TitleSearch, MetadataServiceTakesTheFirstCandidateWhateverItsTitle) {
    const std::vector<Case> films = {
        {"A B C", "1", {{"A B C|1"}, {"A B C|1"}, {"A B|1", Found(1, "A B D") + "," + Found(2, "A B")}}, 1},
        {"A B", "", {{"A B|{year}"}, {"A B|{year}"}}, 0},
        {"A B C", "1", {{"A B C|1"}, {"A B C|1", kNoAnswer}}, 0},
    };
    Check(qmdb, "/v1/movie/search", Numeric(qmdbUtils::FindMovieId), films);
    Check(qmdb, "/v1/av/search", Numeric(qmdbUtils::FindAvId), films);
    Check(
        qmdb, "/v1/tv/search", Numeric(qmdbUtils::FindTvId),
        {{"A B", "1", {{"A B|"}, {"A B|"}, {"A|", Found(3, "Other")}}, 3}, {"A", "1", {{"A|"}, {"A|"}}, 0}});
}

}  // namespace
