// The memory that a download of 1 GiB takes, into each kind of place that it can land in.

#include <filesystem>

#include "base/http/WebRequest.h"
#include "base/utils/StringUtils.h"
#include "bench/Report.h"
#include "tests/support/Files.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Process.h"
#include "tests/support/SambaServer.h"

using namespace testsupport;
using zantobase::StringUtils::Format;

namespace {

constexpr size_t kMebibyte = 1 << 20;
constexpr size_t kFileSize = 1024 * kMebibyte;
constexpr double kMostMebibytes = 64;

}  // namespace

void RunBenchmark() {
    const NginxServer nginx;
    WriteFile(nginx.File("/backdrop.jpg"));
    std::filesystem::resize_file(nginx.File("/backdrop.jpg"), kFileSize);
    const SambaServer samba;

    // The download runs as an ordinary user, for whom a folder that takes no new names is one.
    const TempFolder folder;
    WriteFile(folder / "open/a.jpg", "earlier");
    std::filesystem::permissions(folder / "open", std::filesystem::perms::all);
    GiveToNobody(folder / "open/a.jpg");  // a draft can take the place only of the user's own file
    WriteFileInLockedFolder(folder / "locked/a.jpg", "earlier");
    WriteFileInLockedFolder(samba.GuestFolder() + "a.jpg", "earlier");
    const struct {
        const char* name;
        std::string path;
        std::string result;
    } targets[] = {{"beside the earlier file", folder / "open/a.jpg", folder / "open/a.jpg"},
                   {"where the folder takes no new names", folder / "locked/a.jpg", folder / "locked/a.jpg"},
                   {"onto an SMB share", R"(\\127.0.0.1\public\a.jpg)", samba.GuestFolder() + "a.jpg"}};
    for (const auto& [name, path, result] : targets) {
        zantobase::CWebRequest request;
        request.m_url = nginx.Url("/backdrop.jpg");
        request.m_filePath = path;
        const auto peak = PeakResidentBytesAsNobody([&] { return request.DownloadFile(); });
        bench::Require(peak && std::filesystem::file_size(result) == kFileSize, Format("download %s", name));
        const double mebibytes = static_cast<double>(*peak) / kMebibyte;
        bench::Report({.name = Format("Download 1 GiB %s: memory of the process", name),
                       .figure = Format("%.1f MiB", mebibytes),
                       .target = Format("< %.0f MiB", kMostMebibytes),
                       .met = mebibytes < kMostMebibytes});
        std::filesystem::remove(result);  // Each gigabyte makes room for the next.
    }
}
