// Copying a large file against dd, and how a masked listing grows with its folder.

#include <filesystem>
#include <fstream>

#include "base/filesystem/Directory.h"
#include "base/filesystem/FileOperation.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"
#include "tests/support/Process.h"

namespace {

namespace fs = std::filesystem;
using zantobase::StringUtils::Format;

constexpr int kRuns = 5;

// The count bounds the read, since /dev/zero has no end: 1024 blocks of 1 MiB make 1 GiB, which is
// also the whole of `source`.
void Dd(const std::string& from, const std::string& to) {
    const auto result = testsupport::RunCommand({"dd", "if=" + from, "of=" + to, "bs=1M", "count=1024"});
    bench::Require(result.exitCode == 0, "dd: " + result.output);
}

/// Megabytes a second. Emptying an earlier copy takes a while of its own, so that is done outside the timing.
double CopyRate(const std::function<void()>& copy) {
    fs::remove("copy");
    const double seconds = bench::BestSeconds(1, copy);
    // This is what notices a failed copy: a short one differs in size, and for a missing one
    // file_size throws.
    bench::Require(fs::file_size("copy") == fs::file_size("source"), "the copy is whole");
    return static_cast<double>(fs::file_size("copy")) / 1e6 / seconds;
}

void BenchCopy() {
    Dd("/dev/zero", "source");
    double ours = 0;
    double peer = 0;
    // The two take turns, so that a slow spell of the machine can hit both, and each keeps its
    // best rate.
    for (int run = 0; run < kRuns; ++run) {
        ours = std::max(ours, CopyRate([] { zantofs::CFileOperation::CopyFile("source", "copy"); }));
        peer = std::max(peer, CopyRate([] { Dd("source", "copy"); }));
    }
    fs::remove("source");
    fs::remove("copy");
    bench::Report({"CopyFile of 1 GiB", Format("%.0f MB/s", ours), Format("dd bs=1M: %.0f MB/s", peer),
                   ours / peer, ">= 0.8", ours / peer >= 0.8});
}

double ListingSeconds(int entries) {
    constexpr int kOneIn = 100;
    const std::string folder = std::to_string(entries);
    fs::create_directory(folder);
    for (int i = 0; i < entries; ++i) {
        // The temporary stream creates an empty file and closes it at once. Of 10,000 entries,
        // numbers 0, 100 and so on up to 9,900 end in "log", the 100 that the check below expects.
        std::ofstream(Format("%s/entry %d.%s", folder.c_str(), i, i % kOneIn == 0 ? "log" : "mkv"));
    }
    return bench::BestSeconds(kRuns, [&] {
        zantobase::CFileItemArray items;
        zantofs::CDirectory::GetDirectory(folder, items, ".*.log", 1);
        bench::Require(items.Size() == entries / kOneIn, "the mask keeps one entry in a hundred");
    });
}

// With ten times the entries, a linear listing takes about 10 times as long and a quadratic one
// about 100 times, so 15 tells them apart: 8 ms and 96 ms give 12 and pass.
void BenchListing() {
    const double small = ListingSeconds(10'000);
    const double large = ListingSeconds(100'000);
    bench::Report({"Masked listing of 100,000 entries", Format("%.0f ms", large * 1e3),
                   Format("10,000 entries: %.1f ms", small * 1e3), large / small, "<= 15",
                   large / small <= 15});
}

}  // namespace

void RunBenchmark() {
    BenchListing();
    BenchCopy();
}
