#include "cinedexapi/LogPurge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/utils/DateTime.h"
#include "base/utils/Log.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SmallDisk.h"

namespace {

using namespace zantobase;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 4001;  // may write the log folder too
constexpr int kFilesInAFolder = 40;

std::string DaysAgo(int days) {
    return (CDateTime() - std::chrono::days(days)).GetAsCompactDate();
}

TEST(LogPurgeTest, DeletesOnlyLogsDatedYesterdayOrEarlier) {
    const std::string today = DaysAgo(0);
    const std::pair<std::string, bool> survives[] = {
        {DaysAgo(1) + "-web.log", false},
        {"x20200229-web.log", false},
        {"20200101-logs/inner/file.txt", false},
        {today + "-web.log", true},
        {today + "-web-server.log", true},
        {"cinedex.log", true},
        {"my-log.log", true},
        {"20200101-notes.txt", true},
        {"2 videos-catalog/film.mkv", true},
        {"20210229-web.log", true},
        {"00000001-web.log", true},
        {"x-2020010-web.log", true},
        {"deeper/20200101-web.log", true},
    };
    for (const auto& [name, expected] : survives) {
        testsupport::WriteFile("logs/" + name);
    }
    PurgeOldLogs(testsupport::Here("logs"));
    for (const auto& [name, expected] : survives) {
        EXPECT_EQ(std::filesystem::exists("logs/" + name), expected) << name;
    }
    EXPECT_FALSE(std::filesystem::exists("logs/20200101-logs"));
}

TEST(LogPurgeTest, SparesTheOpenLogAndItsFolder) {
    testsupport::WriteFile("20200101-logs/20200101-old.log");
    QMSLog::Close();
    QMSLog::SetFileMode(QMSLog::FileMode::Single);
    ASSERT_TRUE(QMSLog::Init("./20200101-logs/", "20200101-open"));
    PurgeOldLogs(testsupport::Here());
    PurgeOldLogs(testsupport::Here("20200101-logs"));
    QMSLog::Close();
    EXPECT_TRUE(std::filesystem::exists("20200101-logs/20200101-open.log"));
    EXPECT_FALSE(std::filesystem::exists("20200101-logs/20200101-old.log"));
}

/// Writes the files "0" to "39" into `folder`, each holding its name.
void WriteNumberedFiles(const std::string& folder) {
    for (int number = 0; number < kFilesInAFolder; ++number) {
        testsupport::WriteFile(folder + "/" + std::to_string(number), std::to_string(number));
    }
}

bool HoldsTheNumberedFiles(const std::string& folder) {
    for (int number = 0; number < kFilesInAFolder; ++number) {
        const std::string name = std::to_string(number);
        if (testsupport::ReadFile(folder + "/" + name) != name) {
            return false;
        }
    }
    return true;
}

// Another user who may write the log folder swaps an old log folder's inner folder for a link to root's
// folder, again and again, while root purges: what the link leads to stays whole.
TEST(LogPurgeTest, RemovesALinkThatTakesAFoldersPlaceAndNothingBehindIt) {
    REQUIRE_ROOT("a loop-device disk, and a process of another user");
    using namespace std::chrono_literals;
    const testsupport::SmallDisk disk(testsupport::DiskKind::Ext4);
    const std::string logs = disk / "logs";
    const std::string inner = logs + "/20200101-logs/inner";
    const std::string roots = disk / "root's";
    fs::create_directories(logs);
    fs::permissions(logs, fs::perms{0777});
    WriteNumberedFiles(roots);
    testsupport::WriteFile("meddling");

    constexpr int kMostSwaps = 200000;
    const auto bound = std::chrono::steady_clock::now() + 20s;
    const testsupport::SharedWithChildren<int> links;
    testsupport::ChildAs meddling(kOtherUser, [&] {
        for (int swap = 0; swap < kMostSwaps && std::chrono::steady_clock::now() < bound &&
                           fs::exists(testsupport::Here("meddling"));
             ++swap) {
            const std::string aside = logs + "/aside-" + std::to_string(swap);
            if (::rename(inner.c_str(), aside.c_str()) == 0) {
                if (::symlink(roots.c_str(), inner.c_str()) == 0) {
                    ++*links;
                    std::this_thread::yield();
                    ::unlink(inner.c_str());
                }
                ::rename(aside.c_str(), inner.c_str());
            }
        }
        return true;
    });

    constexpr int kMostPurges = 300;
    for (int purge = 0; purge < kMostPurges && std::chrono::steady_clock::now() < bound; ++purge) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(logs, ignored)) {
            if (entry.path().filename().string().starts_with("aside-")) {
                fs::remove_all(entry.path(), ignored);
            }
        }
        // The old folder is made aside, where nobody meddles, and then given its name.
        const std::string made = disk / "made";
        WriteNumberedFiles(made + "/inner");
        testsupport::GiveTo(made, kOtherUser);
        testsupport::GiveTo(made + "/inner", kOtherUser);
        fs::rename(made, logs + "/20200101-logs", ignored);
        fs::remove_all(made, ignored);
        PurgeOldLogs(logs);
        ASSERT_TRUE(HoldsTheNumberedFiles(roots)) << "after purge " << purge;
    }
    fs::remove("meddling");
    EXPECT_TRUE(meddling.Wait());
    EXPECT_GT(*links, 0);
    EXPECT_TRUE(HoldsTheNumberedFiles(roots));
}

// What is mounted in the log folder is another file system's, which a purge leaves alone, whether the
// mount takes an old log's own name or lies deeper in it; the rest of that log goes.
TEST(LogPurgeTest, LeavesWhatIsMountedInTheLogFolder) {
    REQUIRE_ROOT("mounts");
    const std::string logs = testsupport::Here("logs");
    const std::string atTop = logs + "/20200101-mounted.log";
    const std::string deeper = logs + "/20200102-logs/inner";
    for (const std::string& mountPoint : {atTop, deeper}) {
        fs::create_directories(mountPoint);
        ASSERT_EQ(testsupport::RunCommand({"mount", "-t", "tmpfs", "tmpfs", mountPoint}).exitCode, 0);
        testsupport::WriteFile(mountPoint + "/kept");
    }
    testsupport::WriteFile(logs + "/20200102-logs/removed");
    PurgeOldLogs(logs);
    const bool atTopKept = fs::exists(atTop + "/kept");
    const bool deeperKept = fs::exists(deeper + "/kept");
    for (const std::string& mountPoint : {atTop, deeper}) {
        testsupport::RunCommand({"umount", mountPoint});
    }
    EXPECT_TRUE(atTopKept);
    EXPECT_TRUE(deeperKept);
    EXPECT_FALSE(fs::exists(logs + "/20200102-logs/removed"));
}

}  // namespace
