#include "ssdp/SsdpLog.h"

#include <gmock/gmock.h>

#include "ssdp/SsdpImpl.h"
#include "tests/support/Files.h"

namespace ssdp {
namespace {

using testing::MatchesRegex;
using testsupport::ReadFile;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kBanner = "={74}\n={14} ../../.. ..:..:.., log service starting ={14}\n";
const std::string kTime = "[0-9]{4}(-[1-9][0-9]?){2} [1-9]?[0-9](:[1-9]?[0-9]){2} ";

class SsdpLogTest : public testing::Test {
protected:
    ~SsdpLogTest() override { CloseLogFile(); }

    CSsdpImpl engine;
};

TEST_F(SsdpLogTest, TheFirstFolderThatOpensStaysAndLaterCallsSetTheThreshold) {
    EXPECT_FALSE(engine.InitLog("missing", 0));
    WriteLog(LogLevel::Error, "lost");
    ASSERT_TRUE(engine.InitLog(".", 0));
    engine.Stop();
    EXPECT_TRUE(engine.InitLog("missing", 2));
    WriteLog(LogLevel::Info, "too low");
    WriteLog(LogLevel::Notice, "%c %d %i %u %x %f %s%%", 'c', -1, 20, 4294967295U, 255U, 1.23456789, "text");

    EXPECT_THAT(ReadFile("ssdp.log"),
                MatchesRegex(kMark + kBanner + kTime + "DEBUG#ssdp::CSsdpImpl::Stop: begin.\n" + kTime +
                             "DEBUG#ssdp::CSsdpImpl::Stop: end.\n" + kTime +
                             "NOTICE#c -1 20 4294967295 ff 1.23457 text\n"));
}

TEST_F(SsdpLogTest, AppendsUpToTwoMebibytesAndThenStartsAnew) {
    const size_t limit = 2 * 1024 * 1024;
    testsupport::WriteFile("ssdp.log", std::string(limit, 'x'));
    ASSERT_TRUE(OpenLogFile("."));
    EXPECT_THAT(ReadFile("ssdp.log").substr(limit), MatchesRegex(kBanner));

    CloseLogFile();
    ASSERT_TRUE(OpenLogFile("."));
    EXPECT_THAT(ReadFile("ssdp.log"), MatchesRegex(kMark + kBanner));
}

}  // namespace
}  // namespace ssdp
