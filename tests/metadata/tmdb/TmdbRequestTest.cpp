#include "metadata/tmdb/TmdbRequest.h"

#include <gmock/gmock.h>

#include <chrono>
#include <set>

#include "metadata/CurrentLanguage.h"
#include "tests/support/MetadataServices.h"
#include "tests/support/WaitUntil.h"

using namespace testsupport;
using namespace tmdbUtils;

namespace {

TEST(TmdbRequest, PathTakesZeroButNoNegativeSeasonOrEpisode) {
    const std::string path = "/tv/{id}/season/{season_number}/episode/{episode_number}";
    EXPECT_EQ(MakePath(77, path, 2, 5), "/tv/77/season/2/episode/5");
    EXPECT_EQ(MakePath(0, path, 0, 0), "/tv/0/season/0/episode/0");
    EXPECT_EQ(MakePath(-7, path, -1, -1), "/tv/-7/season/{season_number}/episode/{episode_number}");
}

TEST(TmdbRequest, UrlHasItsParametersEncodedAndInNameOrder) {
    const ScopedSettings settings{{"CINEDEX_TMDB_API_KEYS", "k"},
                                  {"CINEDEX_TMDB_API_URL", "https://api.example/"}};
    SetCurrentLanguage("");
    EXPECT_EQ(MakeUrl("/movie/1", MakeParams()),
              "https://api.example/3/movie/1?api_key=k&append_to_response=releases&language=");
    SetCurrentLanguage("fr&x=|");
    EXPECT_EQ(MakeUrl("/search/movie", MakeParams("un été", "1999")),
              "https://api.example/3/search/movie?api_key=k&append_to_response=releases&language=fr%26x%3d%7c"
              "&query=un%20%c3%a9t%c3%a9&year=1999");
}

TEST(TmdbRequest, KeysTakeTurns) {
    const ScopedSettings settings{{"CINEDEX_TMDB_API_KEYS", "a,b,c"}};
    std::set<std::string> seen;
    EXPECT_TRUE(WaitUntil([&] {
        seen.insert(GetApiKey());
        return seen == std::set<std::string>{"a", "b", "c"};
    }));

    const ScopedSettings none{{"CINEDEX_TMDB_API_KEYS", std::nullopt}};
    EXPECT_EQ(GetApiKey(), "");
}

TEST(TmdbRequest, ImageUrlLeavesWholeUrlsAndUnknownKindsWithoutASize) {
    const ScopedSettings settings{{"CINEDEX_TMDB_IMAGE_URL", "http://img.example/t/p/"}};
    EXPECT_EQ(MakeImageUrl("/a.jpg", "logo"), "http://img.example/t/p/w500/a.jpg");
    EXPECT_EQ(MakeImageUrl("/a.jpg", "still"), "http://img.example/t/p//a.jpg");
    EXPECT_EQ(MakeImageUrl("http://other.example/a.jpg", "poster"), "http://other.example/a.jpg");
    EXPECT_EQ(MakeImageUrl("/https://other.example/a.jpg", "poster"), "/https://other.example/a.jpg");
}

TEST(TmdbRequest, FetchTriesAgainOnlyAfterTooManyRequests) {
    const struct {
        int status;
        int failures;
        bool fetched;
        size_t requests;
    } cases[] = {{429, 1, true, 2}, {429, 5, false, 5}, {503, 1, false, 1}, {200, 1, false, 1}};
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.failures << " times " << each.status);
        HttpStandIn server;
        server.Route("GET", "/page", HttpAnswer::Ok("text"));
        server.FailWith(HttpAnswer::Status(each.status), each.failures);

        std::string body = "stale";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(GetHtml(server.Url("/page"), body), each.fetched);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(body, each.fetched ? "text" : "");
        EXPECT_EQ(server.Requests().size(), each.requests);
        // Two seconds before each new try, so that the server's limit can pass.
        EXPECT_GE(elapsed, std::chrono::milliseconds(2000) * (each.requests - 1));
    }
}

TEST(TmdbRequest, OtherFailureAfterTooManyRequestsEndsTheTries) {
    HttpStandIn server;
    server.Route("GET", "/page", HttpAnswer::BreakOff());
    server.FailWith(HttpAnswer::Status(429), 1);
    std::string body;
    EXPECT_FALSE(GetHtml(server.Url("/page"), body));
    EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
