// A whole season by id, against the same requests on one bare libcurl handle.

#include <curl/curl.h>

#include <memory>

#include "api/ICinedexAPI.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/MetadataServices.h"

using zantobase::StringUtils::Format;

namespace {

constexpr std::chrono::milliseconds kLatency{5};
constexpr int kRuns = 10;
constexpr double kMaxRatio = 1.15;

// libcurl's write callback. The unnamed size is always 1, so `count` is the number of bytes;
// returning a different number would make libcurl abort the transfer.
size_t Keep(char* bytes, size_t, size_t count, void* body) {
    static_cast<std::string*>(body)->append(bytes, count);
    return count;
}

double BareSeconds(const testsupport::HttpStandIn& server, const std::vector<std::string>& targets) {
    // One handle for all targets and runs, because libcurl keeps the connection in it open for the
    // next request.
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    // Without this, an answer of 404 would count as CURLE_OK.
    curl_easy_setopt(handle.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, Keep);
    return bench::BestSeconds(kRuns, [&] {
        for (const std::string& target : targets) {
            std::string body;
            // libcurl keeps just this pointer, so it is set again for each new `body`; the URL
            // below is copied, and its temporary string may go.
            curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
            curl_easy_setopt(handle.get(), CURLOPT_URL, server.Url(target).c_str());
            bench::Require(curl_easy_perform(handle.get()) == CURLE_OK, "libcurl fetches " + target);
        }
    });
}

}  // namespace

void RunBenchmark() {
    testsupport::MetadataServices services;
    services.tmdb.SetLatency(kLatency);
    const testsupport::LoadedLibrary library;

    const double ours = bench::BestSeconds(kRuns, [&] {
        // Keeps the list read below to one run's requests; those of all ten runs would give the
        // peer ten times the work.
        services.tmdb.ClearRequests();
        const std::string answer = library.Cinedex().ScrapeTvSeasonById(
            R"({"params":{"strMediaSource":"tmdb","id":202,"iSeason":1,"language":"en"}})");
        bench::Require(answer.find("Guest 12") != std::string::npos,
                       "the answer has the last episode's cast");
    });
    const int connections = services.tmdb.ConnectionCount();
    const std::vector<std::string> targets = services.tmdb.Targets();
    const double bare = BareSeconds(services.tmdb, targets);

    // The peer repeats the very requests that the scrape made, so the ratio shows the time spent
    // around them, not whether they are too many: 57 ms against 50 ms give 1.14 and pass.
    bench::Report({.name = Format("Season scrape, %zu requests of 5 ms", targets.size()),
                   .figure = Format("%.1f ms, %d connection(s)", ours * 1000, connections),
                   .peer = Format("bare libcurl: %.1f ms", bare * 1000),
                   .ratio = ours / bare,
                   .target = Format("<= %.2f, one connection", kMaxRatio),
                   .met = ours / bare <= kMaxRatio && connections == 1});
}
