// Reading a large file from a share through CFile, against the command-line clients of the same libraries.

#include <filesystem>
#include <vector>

#include "base/filesystem/File.h"
#include "base/shares/ShareProtocols.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"
#include "tests/support/NfsServer.h"
#include "tests/support/SambaServer.h"
#include "tests/support/Sandbox.h"

namespace {

using namespace testsupport;
using zantobase::StringUtils::Format;

// The shift is done in int, which 268,435,456 still fits.
constexpr int64_t kFileSize = 256 << 20;
constexpr int kPieceSize = 1 << 20;
constexpr int kRuns = 5;
constexpr double kTargetRatio = 0.5;

/// In the sandbox's memory, so that neither side waits for a disk. nfs-cp insists on creating its target.
const std::string kCopy = "/run/copy";

void Fetch(const std::string& url) {
    zantofs::CFile source;
    zantofs::CFile copy;
    bench::Require(source.Open(url) && copy.OpenForWrite(kCopy, true), "the files open");
    std::vector<char> piece(kPieceSize);
    // A count of 0 marks the end of the file and ends the loop. A piece may come back shorter than
    // asked for, so `count` bytes are written, not kPieceSize.
    while (const int64_t count = source.Read(piece.data(), kPieceSize)) {
        copy.Write(piece.data(), count);
    }
}

// Checking and removing lie inside the timing, alike for both sides. The size check is also what
// notices a client that failed, as Compare does not look at its exit code.
double TimeCopying(const std::function<void()>& copy) {
    return bench::BestSeconds(kRuns, [&] {
        copy();
        bench::Require(std::filesystem::file_size(kCopy) == kFileSize, "the whole file arrives");
        std::filesystem::remove(kCopy);
    });
}

// Both sides move the same bytes, so their times divided the other way round give the ratio of
// speeds: 0.5 s for CFile and 0.4 s for the client make 0.8.
void Compare(const std::string& protocol, const std::string& url, const std::vector<std::string>& peer) {
    const double ours = TimeCopying([&] { Fetch(url); });
    const double theirs = TimeCopying([&] { Process(peer).Wait(); });
    const double megabytes = kFileSize / 1e6;
    bench::Report({.name = "CFile reads 256 MiB over " + protocol,
                   .figure = Format("%.0f MB/s", megabytes / ours),
                   .peer = Format("%s: %.0f MB/s", peer[0].c_str(), megabytes / theirs),
                   .ratio = theirs / ours,
                   .target = Format(">= %.1f", kTargetRatio),
                   .met = theirs / ours >= kTargetRatio});
}

}  // namespace

void RunBenchmark() {
    bench::Require(HasRealRoot(), "the servers run as root");
    // Has to come before the first Compare, where CFile opens the URL of a share.
    zantofs::RegisterShareProtocols();
    const std::string content(kFileSize, 'x');

    const SambaServer samba;
    WriteFile(samba.LoginFolder() + "film", content);
    // smbclient takes the login as user%password, hence the `%%` between the two. The text after
    // -c is a command of its own, which stores `film` as kCopy.
    Compare("SMB", SambaServer::LoginUrl() + "film",
            {"smbclient", "//127.0.0.1/private", "-U",
             Format("%s%%%s", SambaServer::kUser, SambaServer::kPassword), "-c", "get film " + kCopy});

    const NfsServer nfs;
    WriteFile(nfs.Path("media/film"), content);
    Compare("NFS", nfs.Url("media/film"), {"nfs-cp", nfs.Url("media/film"), kCopy});
}
