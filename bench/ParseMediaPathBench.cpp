// Typical release names through the exported interface, on one core.

#include <benchmark/benchmark.h>

#include <vector>

#include "api/ICinedexAPI.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"
#include "tests/support/LoadedLibrary.h"

using zantobase::StringUtils::Format;

namespace {

// The paths go into JSON text as they stand, so none may hold a quote or a backslash.
constexpr const char* kPaths[] = {
    "/media/films/The.Salt.Road.2019.1080p.BluRay.x264-GROUP.mkv",
    "/media/films/Paper Moons (2004)/Paper Moons (2004) [DVDRip].avi",
    "/media/films/A.Winter.Orchard.2021.2160p.WEB-DL.DDP5.1.HEVC/a.winter.orchard.mkv",
    "/media/films/盐路.The.Salt.Road.2019.BD1080P.mp4",
    "/media/shows/Harbor Lights/Season 1/Harbor.Lights.S01E02.720p.HDTV.x264.mkv",
    "/media/shows/harbor_lights_3x07_the_long_tide.avi",
    "/media/shows/[Group] Tin Garden [12][1080p].mkv",
    "/media/shows/Tin.Garden.Episode.4.WEBRip.mp4",
};

class RowReporter : public benchmark::BenchmarkReporter {
    // False would make the library skip the benchmarks.
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override {
        constexpr double kTarget = 20'000;
        // The accumulated time is in seconds and covers all iterations: 60,000 of them in 2 s give
        // 30,000 names/s.
        const double rate = static_cast<double>(runs[0].iterations) / runs[0].real_accumulated_time;
        bench::Report({.name = "ParseMediaPath",
                       .figure = Format("%.0f names/s", rate),
                       .target = ">= 20000",
                       .met = rate >= kTarget});
    }
};

// The library may call this several times while it looks for an iteration count that fills the
// minimum time. What stands before the loop over `state` is then set up anew, but not timed.
void ParseNames(benchmark::State& state) {
    const testsupport::LoadedLibrary library;
    ICinedexAPI& cinedex = library.Cinedex();
    std::vector<std::string> inputs;
    for (const char* path : kPaths) {
        inputs.push_back(Format(R"({"params":{"path":"%s"}})", path));
    }
    // Expects the year last, although ParseMediaPath assigns it second: members are not written in
    // the order of their assignment.
    bench::Require(std::string(cinedex.ParseMediaPath(inputs[0].c_str())).ends_with(R"("Year":"2019"})"),
                   "parse");
    size_t next = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        // `next` walks the inputs in a circle, 8 leading back to the first, so that the names get
        // equal shares.
        benchmark::DoNotOptimize(cinedex.ParseMediaPath(inputs[next++ % inputs.size()].c_str()));
    }
}
BENCHMARK(ParseNames)->MinTime(2);

}  // namespace

void RunBenchmark() {
    RowReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
}
