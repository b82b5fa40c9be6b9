// Reading a large file from nginx on loopback, against the curl program.

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "base/http/CurlFile.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"
#include "tests/support/NginxServer.h"

using namespace testsupport;
using zantobase::StringUtils::Format;

namespace {

constexpr int64_t kMebibyte = 1 << 20;
constexpr int64_t kFileSize = 1024 * kMebibyte;
constexpr int kRuns = 5;
constexpr double kLeastRatio = 0.7;
constexpr double kMostMebibytes = 32;

/// Reads the whole file, and gives the most memory that the process held meanwhile.
size_t ReadAndWatchMemory(const std::string& url) {
    zantofs::CCurlFile file;
    bench::Require(file.Open(zantobase::CURL(url)), "open " + url);
    std::vector<char> buffer(64 * 1024);
    size_t peak = 0;
    int64_t nextSample = 0;
    while (file.Read(buffer.data(), buffer.size()) > 0) {
        if (file.GetPosition() >= nextSample) {
            peak = std::max(peak, ResidentBytes());
            nextSample += 16 * kMebibyte;
        }
    }
    bench::Require(file.GetPosition() == kFileSize, "read every byte");
    return peak;
}

std::string Speed(double seconds) {
    return Format("%.0f MB/s", kFileSize / seconds / 1e6);
}

}  // namespace

void RunBenchmark() {
    const NginxServer nginx;
    WriteFile(nginx.File("/film"));
    std::filesystem::resize_file(nginx.File("/film"), kFileSize);
    const std::string url = nginx.Url("/film");

    const auto runCurl = [&] {
        bench::Require(RunCommand({"curl", "-fsS", "-o", "/dev/null", url}).exitCode == 0, "run curl");
    };
    size_t peak = 0;
    const auto readOurs = [&] { peak = std::max(peak, ReadAndWatchMemory(url)); };
    // Turn about, so that a change of the machine's pace during the run meets both sides alike.
    double theirs = std::numeric_limits<double>::infinity();
    double ours = theirs;
    for (int run = 0; run < kRuns; ++run) {
        theirs = std::min(theirs, bench::BestSeconds(1, runCurl));
        ours = std::min(ours, bench::BestSeconds(1, readOurs));
    }

    const double ratio = theirs / ours;
    bench::Report({.name = "Read 1 GiB over HTTP",
                   .figure = Speed(ours),
                   .peer = "curl: " + Speed(theirs),
                   .ratio = ratio,
                   .target = Format(">= %.1f", kLeastRatio),
                   .met = ratio >= kLeastRatio});
    const double mebibytes = static_cast<double>(peak) / kMebibyte;
    bench::Report({.name = "Read 1 GiB over HTTP: memory of the process",
                   .figure = Format("%.1f MiB", mebibytes),
                   .target = Format("< %.0f MiB", kMostMebibytes),
                   .met = mebibytes < kMostMebibytes});
}
