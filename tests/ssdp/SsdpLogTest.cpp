/*
 * Pins down the SSDP log by driving InitLog(), OpenLogFile(), WriteLog() and CloseLogFile() and
 * comparing the bytes of `ssdp.log` with patterns. The log is state of the whole process, so each
 * test has to leave it closed for the next. The tests use names relative to the working folder and
 * expect no leftovers there. They cover which folder wins, the threshold, the size limit, and
 * files that are swapped, full or stuck.
 */
#include "ssdp/SsdpLog.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

#include "base/platform/LastError.h"
#include "ssdp/SsdpImpl.h"
#include "tests/support/CallSupervisor.h"
#include "tests/support/Files.h"
#include "tests/support/Holders.h"
#include "tests/support/RequireRoot.h"

namespace ssdp {
namespace {

using testing::MatchesRegex;
using testsupport::ReadFile;

// The UTF-8 byte order mark, expected only where a file starts anew; an opening that appends adds
// the banner alone.
const std::string kMark = "\xEF\xBB\xBF";
const std::string kBanner = "={74}\n={14} ../../.. ..:..:.., log service starting ={14}\n";
// Months, days and times carry no leading zero: `2024-3-7 9:5:0 ` matches, `09:05:00` does not.
const std::string kTime = "[0-9]{4}(-[1-9][0-9]?){2} [1-9]?[0-9](:[1-9]?[0-9]){2} ";

class SsdpLogTest : public testing::Test {
protected:
    // Runs after a failed ASSERT too, and before `engine` is destroyed.
    ~SsdpLogTest() override { CloseLogFile(); }

    CSsdpImpl engine;
};

TEST_F(SsdpLogTest, TheFirstFolderThatOpensStaysAndLaterCallsSetTheThreshold) {
    EXPECT_FALSE(engine.InitLog("missing", 0));
    // No file is open yet, so this line must not turn up in the text compared below.
    WriteLog(LogLevel::Error, "lost");
    ASSERT_TRUE(engine.InitLog(".", 0));
    engine.Stop();
    // A log is already open, so the missing folder does no harm and only the threshold changes,
    // from 0 to 2: Info is dropped, Notice passes.
    EXPECT_TRUE(engine.InitLog("missing", 2));
    WriteLog(LogLevel::Info, "too low");
    // `%f` is expected with six significant digits, 1.23457, where printf would give 1.234568.
    WriteLog(LogLevel::Notice, "%c %d %i %u %x %f %s%%", 'c', -1, 20, 4294967295U, 255U, 1.23456789, "text");

    EXPECT_THAT(ReadFile("ssdp.log"),
                MatchesRegex(kMark + kBanner + kTime + "DEBUG#ssdp::CSsdpImpl::Stop: begin.\n" + kTime +
                             "DEBUG#ssdp::CSsdpImpl::Stop: end.\n" + kTime +
                             "NOTICE#c -1 20 4294967295 ff 1.23457 text\n"));
}

TEST_F(SsdpLogTest, AppendsUpToTwoMebibytesAndThenStartsAnew) {
    const size_t limit = 2 * 1024 * 1024;
    // Exactly at the limit the file is still appended to. The banner then takes it over, so the
    // second opening starts anew, with the mark.
    testsupport::WriteFile("ssdp.log", std::string(limit, 'x'));
    ASSERT_TRUE(OpenLogFile("."));
    EXPECT_THAT(ReadFile("ssdp.log").substr(limit), MatchesRegex(kBanner));

    CloseLogFile();
    ASSERT_TRUE(OpenLogFile("."));
    EXPECT_THAT(ReadFile("ssdp.log"), MatchesRegex(kMark + kBanner));
}

// The file is measured and cut where it was opened, never where another user gave its name a moment later.
TEST_F(SsdpLogTest, MeasuresAndCutsOnlyTheFileThatItOpened) {
    // These strings must outlive `cases`, which holds references to them. The large one is a
    // single byte over the limit.
    const std::string small = "small";
    const std::string large(2 * 1024 * 1024 + 1, 'l');
    const struct {
        const char* what;
        const std::string& opened;
        const std::string& other;
        std::string openedAfter;  ///< a pattern
    } cases[] = {{"a small file, whose name then leads to a large one", small, large, small + kBanner},
                 {"a large file, whose name then leads to a small one", large, small, kMark + kBanner}};
    for (const auto& [what, opened, other, openedAfter] : cases) {
        SCOPED_TRACE(what);
        testsupport::WriteFile("ssdp.log", opened);
        testsupport::WriteFile("other", other);
        EXPECT_TRUE(testsupport::RunExchangingAfterTheOpening(
            testsupport::Here("ssdp.log"), testsupport::Here("other"), [] { return OpenLogFile("."); }));
        CloseLogFile();
        // The names were exchanged, so the file that was opened is now called `other`, and the
        // untouched one `ssdp.log`.
        const std::string openedNow = ReadFile("other");
        EXPECT_THAT(openedNow, MatchesRegex(openedAfter)) << openedNow.size() << " bytes";
        // Compared as a bool so that a failure prints a size instead of two mebibytes of text.
        EXPECT_TRUE(ReadFile("ssdp.log") == other) << ReadFile("ssdp.log").size() << " bytes";
    }
}

// A disk that is full now may take the next line: only a file that takes nothing for long is given up.
TEST_F(SsdpLogTest, StaysOpenOnAFullDisk) {
    // Writes to /dev/full fail with ENOSPC, so the opening must succeed although its banner cannot
    // be written.
    std::filesystem::create_symlink("/dev/full", "ssdp.log");
    EXPECT_TRUE(OpenLogFile("."));
}

// A FIFO of the host's own that is kept full takes nothing: the file is closed after one wait, rather than
// holding every line of the discovery engines.
TEST_F(SsdpLogTest, AFileThatTakesNothingIsClosedAndItsLinesDropped) {
    REQUIRE_ROOT("a holder of a FIFO");
    using Clock = std::chrono::steady_clock;
    constexpr uid_t kRoot = 0;
    const testsupport::Holder holding(
        kRoot, testsupport::Here(), [] { return testsupport::HoldAFullFifo(testsupport::Here("ssdp.log")); });
    ASSERT_TRUE(holding.Ready());
    // The time spans the opening and all five lines, so a fresh wait for each line would add up
    // here.
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(OpenLogFile("."));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorTimeout);
    constexpr int kLines = 5;
    for (int line = 0; line < kLines; ++line) {
        WriteLog(LogLevel::Error, "dropped %d", line);
    }
    EXPECT_LT(Clock::now() - start, testsupport::kLooseBound);
}

}  // namespace
}  // namespace ssdp
