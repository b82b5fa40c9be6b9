#include "cinedexapi/LogPurge.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/utils/DateTime.h"
#include "base/utils/Log.h"
#include "tests/support/Files.h"

namespace {

using namespace zantobase;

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

}  // namespace
