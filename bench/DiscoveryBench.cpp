// How long a host waits for a device of the local network, and for discovery to end.

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "api/ICinedexAPI.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"
#include "tests/support/DeviceStandIn.h"
#include "tests/support/LoadedLibrary.h"

namespace {

using namespace std::chrono_literals;
using zantobase::StringUtils::Format;

// Odd, so that one sample lies in the middle: sorted index 101 / 2 = 50 has 50 samples on each
// side.
constexpr int kRounds = 101;
constexpr double kTargetMillis = 100;

/// WaitUntil() polls too rarely for a figure this small.
void WaitForADevice(ICinedexAPI& api) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (api.GetServerCount() == 0) {
        // Throws after 10 seconds; otherwise a device that never shows up would keep the loop
        // spinning for good.
        bench::Require(std::chrono::steady_clock::now() < deadline, "the device is found");
        std::this_thread::yield();
    }
}

// Takes the samples by value because it sorts them. Only the median decides `met`: 80 ms with one
// round at 900 ms still meets the target of 100 ms.
void ReportTimes(const char* name, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2] * 1000;
    bench::Report({.name = name,
                   .figure = Format("%.1f ms (slowest %.1f ms)", median, seconds.back() * 1000),
                   .target = Format("< %.0f ms", kTargetMillis),
                   .met = median < kTargetMillis});
}

}  // namespace

void RunBenchmark() {
    testsupport::DeviceStandIn device;
    device.Announce();
    const testsupport::LoadedLibrary library;
    ICinedexAPI& api = library.Cinedex();

    std::vector<double> finding;
    std::vector<double> stopping;
    for (int round = 0; round < kRounds; ++round) {
        api.Init("work", nullptr, nullptr, nullptr, nullptr);
        // One timing a round, so that BestSeconds hands back that very sample and slow rounds stay
        // in the list. `Init` is left out of the time.
        finding.push_back(bench::BestSeconds(1, [&] {
            api.FreshCloudSsdpServers(0);
            WaitForADevice(api);
        }));
        stopping.push_back(bench::BestSeconds(1, [&] { api.Uninit(); }));
    }
    ReportTimes("from the search to a device in the list", finding);
    ReportTimes("Uninit with discovery running", stopping);
}
