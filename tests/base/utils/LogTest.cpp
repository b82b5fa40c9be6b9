#include "base/utils/Log.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/utils/LogGlobals.h"
#include "tests/support/CallSupervisor.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/Holders.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SmallDisk.h"

namespace zantobase::QMSLog {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kMark = "\xEF\xBB\xBF";
constexpr uid_t kRoot = 0;
constexpr uid_t kOtherUser = 4001;  // may write the log folder too

class LogFile : public testing::Test {
protected:
    platform::LocalTime m_now{2024, 2, 29, 7, 8, 9};
    CLogGlobals m_log{[this] { return m_now; }};
};

TEST_F(LogFile, FormatsLinesAndCountsRepeats) {
    m_log.Write(kLogInfo, "before the file is open");
    ASSERT_TRUE(m_log.Init(".", "web"));
    m_log.Write(kLogDebug, "below the threshold");
    for (const int level : {kLogWarning, kLogWarning, kLogWarning, kLogError, kLogError}) {
        m_log.Write(level, "again");
    }
    m_log.Write(kLogInfo, " \r\n");
    m_log.Write(kLogInfo, "one\ntwo \n");
    EXPECT_EQ(ReadFile("20240229-web.log"), kMark +
                                                "07:08:09 warning: again\r\n"
                                                "07:08:09 warning: previous line repeats 2 times.\r\n"
                                                "07:08:09   error: again\r\n"
                                                "07:08:09   error: again\r\n"
                                                "07:08:09    info: one\r\n" +
                                                std::string(44, ' ') + "two\r\n");
}

/// What a single file begins with, at the fixture's time.
const std::string kBanner =
    "07:08:09    info: " + std::string(74, '=') +
    "\r\n07:08:09    info: ============== 2024-02-29, 07:08, log service starting ==============\r\n";

TEST_F(LogFile, SingleFileStartsOverOnlyPastTwoMebibytes) {
    const std::string& banner = kBanner;
    for (const size_t excess : {0, 1}) {
        const std::string old((2 << 20) + excess, 'x');
        WriteFile("main.log", old);
        m_log.SetFileMode(FileMode::Single);
        ASSERT_TRUE(m_log.Init(".", "main"));
        EXPECT_TRUE(ReadFile("main.log") == (excess > 0 ? kMark : old) + banner) << excess;
        m_log.Close();
    }
}

// A host that runs as root may keep its log in a folder that other users write. A link there with the log's
// name leads the log to a file only where the link is root's own or that file's owner's.
TEST_F(LogFile, FollowsALinkWithItsNameOnlyAsASaveDoes) {
    REQUIRE_ROOT("a loop-device disk, and links of another user");
    const std::string large((3 << 20) + 7, 'r');
    struct Case {
        uid_t linkOwner;
        bool opens;
        std::string rootsFileAfter;
    };
    // Root's own link leads to root's file, which is too large and starts over.
    const Case cases[] = {{kOtherUser, false, large}, {kRoot, true, kMark + kBanner}};
    for (const testsupport::DiskKind kind : {testsupport::DiskKind::Tmpfs, testsupport::DiskKind::Ext4}) {
        const testsupport::SmallDisk disk(kind);
        for (const auto& [linkOwner, opens, rootsFileAfter] : cases) {
            SCOPED_TRACE(testsupport::NameOf(kind) + std::string(" link of ") + std::to_string(linkOwner));
            // Root's file lies beside the disk, since a tmpfs disk is too small for it.
            std::filesystem::create_directories("private");
            std::filesystem::permissions("private", std::filesystem::perms{0700});
            WriteFile("private/root.log", large);
            std::filesystem::permissions("private/root.log", std::filesystem::perms{0600});
            const std::string link = disk / "main.log";
            std::filesystem::create_symlink(testsupport::Here("private/root.log"), link);
            testsupport::GiveTo(link, linkOwner);

            m_log.SetFileMode(FileMode::Single);
            EXPECT_EQ(m_log.Init(disk.Path(), "main"), opens);
            if (!opens) {
                EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
            }
            m_log.Close();
            struct stat status {};
            ASSERT_EQ(::stat("private/root.log", &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0600u);
            EXPECT_TRUE(ReadFile("private/root.log") == rootsFileAfter);
            EXPECT_TRUE(std::filesystem::is_symlink(link));
            std::filesystem::remove(link);
        }
    }
}

// Another user may move a second name of a third user's private file into a log folder that it may write,
// under the log's name: the log does not write that file.
TEST_F(LogFile, WritesNoFileWhoseSecondNameAnotherUserCouldHaveGivenIt) {
    REQUIRE_ROOT("a loop-device disk, and files of other users");
    constexpr uid_t kVictim = 65534;
    const testsupport::SmallDisk disk(testsupport::DiskKind::Ext4);
    std::filesystem::create_directories(disk / "logs");
    std::filesystem::permissions(disk / "logs", std::filesystem::perms::all);
    std::filesystem::create_directories(disk / "private");
    std::filesystem::permissions(disk / "private", std::filesystem::perms{0700});
    testsupport::GiveTo(disk / "private", kVictim);
    WriteFile(disk / "private/secret", "the victim's");
    std::filesystem::permissions(disk / "private/secret", std::filesystem::perms{0600});
    testsupport::GiveTo(disk / "private/secret", kVictim);
    std::filesystem::create_hard_link(disk / "private/secret", disk / "logs/main.log");

    m_log.SetFileMode(FileMode::Single);
    EXPECT_FALSE(m_log.Init(disk / "logs", "main"));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
    m_log.Close();
    EXPECT_EQ(ReadFile(disk / "private/secret"), "the victim's");
}

// The log measures and cuts the file that it opened, never the one that another user gave its name a moment
// later.
TEST_F(LogFile, MeasuresAndCutsOnlyTheFileThatItOpened) {
    const std::string small = "small";
    const std::string large((2 << 20) + 1, 'l');
    const struct {
        const char* what;
        const std::string& opened;
        const std::string& other;
        std::string openedAfter;
    } cases[] = {{"a small log, whose name then leads to a large file", small, large, small + kBanner},
                 {"a large log, whose name then leads to a small file", large, small, kMark + kBanner}};
    for (const auto& [what, opened, other, openedAfter] : cases) {
        SCOPED_TRACE(what);
        WriteFile("main.log", opened);
        WriteFile("other", other);
        m_log.SetFileMode(FileMode::Single);
        EXPECT_TRUE(testsupport::RunExchangingAfterTheOpening(testsupport::Here("main.log"),
                                                              testsupport::Here("other"),
                                                              [&] { return m_log.Init(".", "main"); }));
        m_log.Close();
        EXPECT_TRUE(ReadFile("other") == openedAfter) << ReadFile("other").size() << " bytes";
        EXPECT_TRUE(ReadFile("main.log") == other) << ReadFile("main.log").size() << " bytes";
    }
}

TEST_F(LogFile, FollowsTheDateAndKeepsWhatWasLoggedBeforeTheClockWasSet) {
    m_now = {1970, 1, 1};
    ASSERT_TRUE(m_log.Init(".", "web"));
    m_log.Write(kLogInfo, "boot");
    m_log.SetFileMode(FileMode::Single);
    EXPECT_TRUE(m_log.Init("elsewhere", "other"));
    m_now = {2024, 2, 29};
    m_log.Write(kLogInfo, "set");
    m_now = {2024, 3, 1};
    m_log.Write(kLogInfo, "next");

    EXPECT_FALSE(std::filesystem::exists("19700101-web.log"));
    EXPECT_EQ(ReadFile("20240229-web.log"), kMark + "00:00:00    info: boot\r\n00:00:00    info: set\r\n");
    EXPECT_EQ(ReadFile("20240301-web.log"), kMark + "00:00:00    info: next\r\n");
}

// Another user who may write the log folder can give a FIFO the log's name, and never read it: the log is
// not opened then, and its opening waits for no reader.
TEST_F(LogFile, AFifoWithTheLogsNameAndNoReaderIsNotWaitedFor) {
    ASSERT_EQ(::mkfifo("web.log", 0600), 0);
    m_log.SetFileMode(FileMode::Single);
    // Whether the log opened, and the last error of the thread that opened it.
    std::future<std::pair<bool, int>> opened = std::async(std::launch::async, [this] {
        const bool open = m_log.Init(".", "web");
        return std::pair(open, platform::GetLastError());
    });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A reader lets the opening go on, so that the test can end.
        const platform::Descriptor reader(::open("web.log", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ADD_FAILURE() << "the log waited for a reader of the FIFO";
    }
    EXPECT_EQ(opened.get(), std::pair(false, static_cast<int>(platform::kErrorNotReady)));
}

// Another user who may write the log folder could give the log's name to a FIFO or a terminal that it never
// reads, or to a device: the log is written to none of them, while a FIFO of the host's own is its choice.
TEST_F(LogFile, WritesOnlyARegularFileOrAFifoOrTerminalOfItsOwn) {
    REQUIRE_ROOT("holders of another user's");
    // A node of the null device, or of a loop disk, of `owner`'s.
    const auto makeDevice = [](mode_t type, dev_t device, uid_t owner) {
        return [=](const std::string& path) {
            return ::mknod(path.c_str(), type | 0666, device) == 0 && ::chown(path.c_str(), owner, -1) == 0;
        };
    };
    const dev_t nullDevice = makedev(1, 3);
    const dev_t loopDisk = makedev(7, 0);
    const struct {
        const char* what;
        uid_t holder;
        std::function<bool(const std::string& path)> make;
        bool opens;
    } cases[] = {
        {"another user's FIFO, held at both ends", kOtherUser, testsupport::HoldAFifo, false},
        {"another user's link to its own terminal", kOtherUser, testsupport::HoldAStoppedTerminal, false},
        {"a device of another user's, which only root could make", kRoot,
         makeDevice(S_IFCHR, nullDevice, kOtherUser), false},
        {"a disk of the host's own", kRoot, makeDevice(S_IFBLK, loopDisk, kRoot), false},
        {"a FIFO of the host's own, held at both ends", kRoot, testsupport::HoldAFifo, true},
        {"a null device of the host's own", kRoot, makeDevice(S_IFCHR, nullDevice, kRoot), true}};
    for (const auto& [what, holder, make, opens] : cases) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all("logs");
        std::filesystem::create_directory("logs");
        std::filesystem::permissions("logs", std::filesystem::perms::all);
        const testsupport::Holder holding(holder, testsupport::Here("logs"), [&, &make = make] {
            return make(testsupport::Here("logs/main.log"));
        });
        ASSERT_TRUE(holding.Ready());
        m_log.SetFileMode(FileMode::Single);
        EXPECT_EQ(m_log.Init("logs", "main"), opens);
        if (!opens) {
            EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
        }
        m_log.Close();
    }
}

// A FIFO of the host's own that is kept full takes nothing: the log is closed after one wait, rather than
// holding every line, and the next Init() opens it anew.
TEST_F(LogFile, ALogThatTakesNothingIsClosedAndItsLinesDropped) {
    REQUIRE_ROOT("a holder of a FIFO");
    using Clock = std::chrono::steady_clock;
    const testsupport::Holder holding(
        kRoot, testsupport::Here(), [] { return testsupport::HoldAFullFifo(testsupport::Here("main.log")); });
    ASSERT_TRUE(holding.Ready());
    const Clock::time_point start = Clock::now();
    m_log.SetFileMode(FileMode::Single);
    EXPECT_FALSE(m_log.Init(".", "main"));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorTimeout);
    constexpr int kLines = 5;
    for (int line = 0; line < kLines; ++line) {
        m_log.Write(kLogError, "dropped");
    }
    EXPECT_LT(Clock::now() - start, testsupport::kLooseBound);
    EXPECT_EQ(m_log.GetFilePath(), "");  // as of a log that is closed

    const platform::Descriptor reader(::open("main.log", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    std::string taken(1 << 20, '\0');
    while (::read(reader.Get(), taken.data(), taken.size()) > 0) {
    }
    EXPECT_TRUE(m_log.Init(".", "main"));
}

TEST_F(LogFile, StaysClosedWhenItCannotBeOpened) {
    EXPECT_FALSE(m_log.Init("missing", "web"));
    m_log.Write(kLogError, "dropped");
    EXPECT_TRUE(m_log.Init(".", "web"));
    EXPECT_EQ(ReadFile(m_log.GetFilePath()), kMark);
}

TEST(Log, TakesOffsetLevelsAndErrorRecords) {
    const testsupport::CapturedLog log;
    Log(-1000, "%d%%", 5);
    LogErrorRecord("CDirectory", "failed", {{"path", "a\"b"}, {"errmsg", "%s"}});
    EXPECT_THAT(log.Text(), HasSubstr("info: log level changed to 0\r\n"));
    EXPECT_THAT(log.Text(), HasSubstr("debug: 5%\r\n"));
    EXPECT_THAT(
        log.Text(),
        EndsWith(R"(error: {"model":"CDirectory","msg":"failed","multi":{"errmsg":"%s","path":"a\"b"}})"
                 "\r\n"));
}

// A caller logs a failure first and reports its cause afterwards, so a write that fails itself must not
// put its own error in the place of the caller's. The log stays open: a disk that is full now may take the
// next line.
TEST(Log, KeepsTheLastErrorAndStaysOpenWhenItsOwnWriteFails) {
    std::filesystem::create_symlink("/dev/full", "web.log");
    Close();
    SetFileMode(FileMode::Single);
    ASSERT_TRUE(Init(".", "web"));
    platform::SetLastError(platform::kErrorAccessDenied);
    Log(kLogWarning, "the share refused us");
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
    EXPECT_THAT(GetFilePath(), EndsWith("web.log"));
    Close();
}

TEST(Log, TurnsOnlySmbUrlsIntoUncPaths) {
    EXPECT_EQ(SmbUrlToUncPath("SMB://nas/logs/a.log"), R"(\\nas\logs\a.log)");
    EXPECT_EQ(SmbUrlToUncPath("/smb://nas/a.log"), "/smb://nas/a.log");
}

}  // namespace
}  // namespace zantobase::QMSLog
