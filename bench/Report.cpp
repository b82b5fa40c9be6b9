/*
 * Runs one benchmark program: `main` enters the sandbox, moves into a temporary folder and calls
 * the `RunBenchmark` that the program defines. That code times work with `BestSeconds`, checks it
 * with `Require` and prints table rows with `Report`. A failed check throws up to `main`, which
 * returns 1, while a missed target is only marked in its row.
 */
#include "bench/Report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "base/utils/StringUtils.h"
#include "tests/support/Files.h"
#include "tests/support/Sandbox.h"

namespace bench {

void Report(const Row& row) {
    const std::string ratio = row.ratio > 0 ? zantobase::StringUtils::Format("%.2f", row.ratio) : "";
    std::printf("| %s | %s | %s | %s | %s%s |\n", row.name.c_str(), row.figure.c_str(), row.peer.c_str(),
                ratio.c_str(), row.target.c_str(), row.met ? "" : " **missed**");
    // Rows already measured get out even if a later step crashes the process.
    std::fflush(stdout);
}

double BestSeconds(int runs, const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    // Any timing beats infinity, which is also the result when `runs` is 0.
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void Require(bool condition, const std::string& what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

}  // namespace bench

int main(int /*argc*/, char** argv) {
    testsupport::EnterSandbox(argv);
    try {
        const testsupport::TempFolder folder;
        std::filesystem::current_path(folder.Path());
        RunBenchmark();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s failed: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
