// The web server on loopback: its request rate beside nginx's, its first answer on a new connection, and its
// memory over a long run.

#include <algorithm>
#include <sstream>
#include <vector>

#include "api/IWebServerAPI.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/NginxServer.h"
#include "tests/support/WebClient.h"

using namespace testsupport;
using zantobase::StringUtils::Format;

namespace {

constexpr int kPort = 8100;
constexpr int kNginxPort = 8080;
const std::string kPingText = RpcText("Ping", R"({"data":"hello"})");

// Format fills in the one `%s`, so any other percent sign here would have to be doubled. The body
// stands in single quotes and may hold none itself. wrk counts in microseconds: 300,000 requests
// in 3,000,000 make 100,000 a second, and a latency of 2,500 prints as 2.5 ms.
constexpr char kWrkScript[] = R"(
wrk.method = "POST"
wrk.body = '%s'
function done(summary, latency)
    local e = summary.errors
    print("result", summary.requests / summary.duration * 1e6, latency:percentile(99) / 1e3,
          e.connect + e.read + e.write + e.status + e.timeout)
end
)";

struct Load {
    double requestsPerSecond = 0;
    double percentile99Ms = 0;

    std::string Text() const {
        return Format("%.0f/s, 99%% within %.2f ms", requestsPerSecond, percentile99Ms);
    }
    // Compares the members in their order, so std::max picks the run with the higher rate and
    // looks at the latency only if the rates are equal.
    auto operator<=>(const Load&) const = default;
};

Load RunWrk(int port) {
    WriteFile("ping.lua", Format(kWrkScript, kPingText.c_str()));
    const CommandResult wrk = RunCommand(
        {"wrk", "-t2", "-c32", "-d3s", "-s", "ping.lua", Format("http://127.0.0.1:%d/jsonrpc", port)});
    // `sizeof` counts the closing zero too, which makes 7 and so skips the word and the tab after
    // it.
    std::istringstream figures(wrk.output.substr(wrk.output.rfind("result") + sizeof "result"));
    Load load;
    // Stays -1 when the text ends too early or an earlier figure cannot be read, so that this
    // fails the check as well.
    int errors = -1;
    figures >> load.requestsPerSecond >> load.percentile99Ms >> errors;
    bench::Require(wrk.exitCode == 0 && errors == 0, "wrk met errors: " + wrk.output);
    return load;
}

void MeasureThroughput() {
    const std::string body = WebClient(kPort).Exchange(HttpPost(kPingText)).body;
    // nginx answers with the very body that the measured server gave, so both send the same
    // payload. The high keepalive_requests stops it from closing connections during a run.
    const NginxServer nginx(
        {kNginxPort, "keepalive_requests 100000000; location /jsonrpc { return 200 '" + body + "'; }"});
    Load ours;
    Load peer;
    for (int run = 0; run < 3; ++run) {
        ours = std::max(ours, RunWrk(kPort));
        peer = std::max(peer, RunWrk(kNginxPort));
    }
    const double ratio = ours.requestsPerSecond / peer.requestsPerSecond;
    bench::Report({"Web server: Ping, 32 connections", ours.Text(), "nginx: " + peer.Text(), ratio, ">= 0.6",
                   ratio >= 0.6});
}

void MeasureFirstRequest() {
    const std::string ping = HttpPost(kPingText);
    // Keeps every client, so that connection `i` is made beside `i` idle ones. Connecting is part
    // of the time.
    std::vector<WebClient> idle;
    double slowestMs = 0;
    for (int i = 0; i < 32; ++i) {
        const double seconds = bench::BestSeconds(1, [&] {
            bench::Require(idle.emplace_back(kPort).Exchange(ping).status == 200, "the first request failed");
        });
        slowestMs = std::max(slowestMs, seconds * 1e3);
    }
    bench::Report({"Web server: first request beside idle connections",
                   Format("%.2f ms (slowest of 32)", slowestMs), "", 0, "< 10 ms", slowestMs < 10});
}

double ResidentMiBAfter(int requests) {
    constexpr int kBatch = 20;
    std::string batch;
    for (int i = 0; i < kBatch; ++i) {
        batch += HttpPost(kPingText);
    }
    for (int sent = 0; sent < requests;) {
        // New connections now and then, so that what a connection leaves behind shows too.
        WebClient client(kPort);
        // A connection carries 50 batches of 20, thus 1,000 requests. `requests` should be a
        // multiple of that, or the last connection sends more than asked for; 200,000 takes 200
        // connections.
        for (const int end = sent + 50 * kBatch; sent < end; sent += kBatch) {
            client.Send(batch);
            for (int i = 0; i < kBatch; ++i) {
                bench::Require(client.ReadAnswer().status == 200, "a request failed");
            }
        }
    }
    return static_cast<double>(ResidentBytes()) / (1 << 20);
}

void MeasureMemory() {
    const double early = ResidentMiBAfter(200'000);
    // Comes on top of the first call: 200,000 + 1,800,000 make the 2 million of the row.
    const double late = ResidentMiBAfter(1'800'000);
    bench::Report({"Web server: resident memory after 2 million requests", Format("%.2f MiB", late),
                   Format("after 200,000: %.2f MiB", early), late / early, "<= 1.02", late / early <= 1.02});
}

}  // namespace

void RunBenchmark() {
    const LoadedLibrary library;
    IWebServerAPI& server = library.WebServer();
    int port = kPort;
    // The port is passed by pointer and compared again afterwards, because the clients connect to
    // kPort whatever the server chose.
    bench::Require(server.Start("Bench", "1", &port, nullptr) && port == kPort, "the server did not start");

    // First, while no idle clients or wrk runs have added to the memory of the process.
    MeasureMemory();
    MeasureFirstRequest();
    MeasureThroughput();

    // Last, because a log cannot be closed again.
    bench::Require(server.Init(".", Here().c_str(), "bench", nullptr), "the log did not open");
    // A row for information: without ratio and target their cells stay empty, and `met` keeps its
    // default of true.
    bench::Report({"Web server: Ping with the debug log open", RunWrk(kPort).Text()});
    server.Stop();
}
