#include "cinedexapi/LogPurge.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "base/utils/DateTime.h"
#include "base/utils/Log.h"
#include "tests/support/CallSupervisor.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SambaServer.h"
#include "tests/support/SmallDisk.h"

namespace {

using namespace zantobase;
namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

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

// In a log folder that everyone may write and that is not sticky, anyone may give another user's folder an
// old log's name. Only root's own entries go: another user's stays, with all below it, and so does each of
// root's folders above it, which the purge tells without a warning.
TEST(LogPurgeTest, RemovesOnlyTheHostsOwnEntries) {
    REQUIRE_ROOT("entries of another user");
    const testsupport::CapturedLog log;
    const std::pair<std::string, bool> survives[] = {
        {"v20200101-log/notes", true},         {"v20200101-log/root's", true},
        {"v20200102-log/inner/root's", false}, {"20200103-logs/root's", false},
        {"20200103-logs/theirs/root's", true}, {"20200104-web.log", true},
        {"20200105-web.log", false},
    };
    for (const auto& [name, expected] : survives) {
        testsupport::WriteFile("logs/" + name);
    }
    fs::permissions("logs", fs::perms{0777});
    for (const char* theirs :
         {"v20200101-log", "v20200101-log/notes", "20200103-logs/theirs", "20200104-web.log"}) {
        testsupport::GiveTo("logs/" + std::string(theirs), kOtherUser);
    }
    PurgeOldLogs(testsupport::Here("logs"));
    for (const auto& [name, expected] : survives) {
        EXPECT_EQ(fs::exists("logs/" + name), expected) << name;
    }
    EXPECT_FALSE(fs::exists("logs/v20200102-log"));
    EXPECT_THAT(log.Text(), AllOf(HasSubstr("other users' entries"), Not(HasSubstr("warning"))));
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

// A log folder named by a share's path is listed and purged through the share.
TEST(LogPurgeTest, PurgesALogFolderOnAShare) {
    REQUIRE_ROOT(testsupport::SambaServer::kNeedsRoot);
    const testsupport::SambaServer samba;
    const std::string logs = samba.GuestFolder() + "logs/";
    testsupport::WriteFile(logs + "20200101-web.log");
    testsupport::WriteFile(logs + "cinedex.log");
    PurgeOldLogs(R"(\\127.0.0.1\public\logs)");
    EXPECT_FALSE(fs::exists(logs + "20200101-web.log"));
    EXPECT_TRUE(fs::exists(logs + "cinedex.log"));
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

/// A moment of a purge: the first `call` whose second argument names "inner", with `flags` in its third.
struct Moment {
    const char* name;
    long call;
    uint64_t flags;
};

constexpr Moment kAsTheFolderIsOpened{"as the folder is opened", SYS_openat, 0};
constexpr Moment kAsTheEmptiedFolderIsRemoved{"as the emptied folder is removed", SYS_unlinkat, AT_REMOVEDIR};

/// Purges `logs` on a thread whose calls of the kinds of `moment` wait, and exchanges the names `inner` and
/// `other` at that moment, as another user who may write both folders could. Whether the exchange was made.
bool PurgeExchangingAt(const std::string& logs, const Moment& moment, const std::string& inner,
                       const std::string& other) {
    bool exchanged = false;
    const auto exchange = [&](const seccomp_notif& seen) {
        if (!exchanged && static_cast<long>(seen.data.nr) == moment.call &&
            (seen.data.args[2] & moment.flags) == moment.flags && testsupport::CallText(seen, 1) == "inner") {
            exchanged = ::renameat2(AT_FDCWD, inner.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0;
        }
        return testsupport::kLetTheCallRun;
    };
    const std::optional<bool> purged = testsupport::RunSupervised(
        {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 1, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unlinkat, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        },
        exchange, [&] {
            PurgeOldLogs(logs);
            return true;
        });
    EXPECT_TRUE(purged.has_value()) << "cannot supervise the calls of a thread here";
    return exchanged;
}

// What takes the place of an old log's inner folder at a moment of the purge is removed itself or left, and
// nothing behind it goes: a link to another folder of root's, as the folder is opened or as it is removed
// once emptied, goes and leaves no link; another user's folder, as the folder is opened, stays as it was,
// what root has in it too.
TEST(LogPurgeTest, RemovesNothingBehindWhatTakesAFoldersPlace) {
    REQUIRE_ROOT("a loop-device disk, and entries of another user");
    const testsupport::SmallDisk disk(testsupport::DiskKind::Ext4);
    const std::string logs = disk / "logs";
    const std::string inner = logs + "/20200101-logs/inner";
    const std::string standIn = logs + "/stand-in";
    const std::string roots = disk / "root's";
    const struct {
        Moment moment;
        bool link;  // else another user's folder
    } cases[] = {
        {kAsTheFolderIsOpened, true}, {kAsTheEmptiedFolderIsRemoved, true}, {kAsTheFolderIsOpened, false}};
    for (const auto& [moment, link] : cases) {
        SCOPED_TRACE(std::string(link ? "a link, " : "another user's folder, ") + moment.name);
        WriteNumberedFiles(roots);
        WriteNumberedFiles(inner);
        if (link) {
            fs::create_symlink(roots, standIn);
        } else {
            WriteNumberedFiles(standIn);
        }
        testsupport::GiveTo(standIn, kOtherUser);
        EXPECT_TRUE(PurgeExchangingAt(logs, moment, inner, standIn));
        EXPECT_TRUE(HoldsTheNumberedFiles(roots));
        if (link) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(logs + "/20200101-logs")));
            EXPECT_FALSE(fs::is_symlink(standIn));
        } else {
            EXPECT_TRUE(HoldsTheNumberedFiles(inner));
        }
        fs::remove_all(logs);
    }
}

// Another user who may write the log folder and root's old log folder swaps its inner folder for a link to
// another folder of root's, again and again, while root purges: what the link leads to stays whole.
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
        // Root's old folder is made aside, where nobody meddles, and then given its name.
        const std::string made = disk / "made";
        WriteNumberedFiles(made + "/inner");
        fs::permissions(made, fs::perms{0777});
        fs::permissions(made + "/inner", fs::perms{0777});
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

// What is mounted in the log folder is another mount's, which a purge leaves alone, whether the mount takes
// an old log's own name or lies deeper in it, and whether it is another file system or a folder of the same
// one bound there; the rest of that log goes. What could not be removed is told as a warning, even beside an
// old log that is left to its other owner.
TEST(LogPurgeTest, LeavesWhatIsMountedInTheLogFolder) {
    REQUIRE_ROOT("mounts");
    const testsupport::CapturedLog log;
    const std::string logs = testsupport::Here("logs");
    const std::string bound = testsupport::Here("bound");
    const struct {
        std::string mountPoint;
        std::vector<std::string> mount;
    } mounts[] = {
        {logs + "/20200101-mounted.log", {"mount", "-t", "tmpfs", "tmpfs"}},
        {logs + "/20200102-logs/inner", {"mount", "-t", "tmpfs", "tmpfs"}},
        {logs + "/20200103-bound.log", {"mount", "--bind", bound + "/top"}},
        {logs + "/20200104-logs/inner", {"mount", "--bind", bound + "/deeper"}},
    };
    fs::create_directories(bound + "/top");
    fs::create_directories(bound + "/deeper");
    for (const auto& [mountPoint, mount] : mounts) {
        fs::create_directories(mountPoint);
        std::vector<std::string> command = mount;
        command.push_back(mountPoint);
        ASSERT_EQ(testsupport::RunCommand(command).exitCode, 0) << mountPoint;
        testsupport::WriteFile(mountPoint + "/kept");
    }
    testsupport::WriteFile(logs + "/20200102-logs/removed");
    testsupport::WriteFile(logs + "/20200104-logs/removed");
    testsupport::WriteFile(logs + "/20200105-theirs.log");
    testsupport::GiveTo(logs + "/20200105-theirs.log", kOtherUser);
    PurgeOldLogs(logs);
    std::vector<std::string> lost;
    for (const auto& [mountPoint, mount] : mounts) {
        if (!fs::exists(mountPoint + "/kept")) {
            lost.push_back(mountPoint);
        }
        testsupport::RunCommand({"umount", mountPoint});
    }
    EXPECT_THAT(lost, testing::IsEmpty());
    EXPECT_FALSE(fs::exists(logs + "/20200102-logs/removed"));
    EXPECT_FALSE(fs::exists(logs + "/20200104-logs/removed"));
    EXPECT_TRUE(fs::exists(logs + "/20200105-theirs.log"));
    EXPECT_THAT(log.Text(), HasSubstr("warning: PurgeOldLogs: not every old log"));
}

}  // namespace
