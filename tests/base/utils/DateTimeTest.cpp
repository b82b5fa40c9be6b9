#include "base/utils/DateTime.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

namespace zantobase {
namespace {

using namespace std::chrono_literals;

CDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    CDateTime stamp;
    EXPECT_TRUE(stamp.SetDateTime(year, month, day, hour, minute, second));
    return stamp;
}

TEST(DateTime, ParsesW3CFormsByPosition) {
    const std::pair<const char*, CDateTime> cases[] = {
        {"2010-07-16", At(2010, 7, 16)},
        {"2010/07/16T08.09.10Z", At(2010, 7, 16, 8, 9, 10)},
        {"2010-07-16T08:09:10+02:00", At(2010, 7, 16, 8, 9, 10)},
        {"2010-07-16T08:09-05:00", At(2010, 7, 16, 8, 9)},
        {"2010-07-16T", At(2010, 7, 16)},
        {"2010-07", At(2010, 1, 1)},
        {"2010", At(2010, 1, 1)},
    };
    for (const auto& [text, expected] : cases) {
        CDateTime stamp;
        EXPECT_TRUE(stamp.ParseW3CDateTime(text)) << text;
        EXPECT_EQ(stamp, expected) << text;
    }
}

TEST(DateTime, RefusesWhatIsNoDate) {
    for (const char* text :
         {"", "201", "soon", "1600-12-31", "2010-13-01", "2100-02-29", "2010-07-16T24:00"}) {
        CDateTime stamp = At(1999, 1, 1);
        EXPECT_FALSE(stamp.ParseW3CDateTime(text)) << text;
        EXPECT_FALSE(stamp.IsValid());
        EXPECT_EQ(stamp.GetYear(), 1999);
    }
    EXPECT_FALSE(CDateTime().SetDateTime(2010, 257, 1, 0, 0, 0));
    EXPECT_FALSE(CDateTime().SetDateTime(30828, 12, 1, 0, 0, 0));
    EXPECT_FALSE(CDateTime().SetDateTime(1601, 1, 1, 0, 0, 0));
}

TEST(DateTime, CountsBackThroughTheCalendar) {
    EXPECT_EQ((At(2021, 3, 1) - 24h).GetAsCompactDate(), "20210228");
    EXPECT_EQ((At(2000, 3, 1) - 1s).GetAsCompactDate(), "20000229");
    EXPECT_EQ(At(30827, 12, 31, 23, 59, 59).GetAsCompactDate(), "308271231");

    CDateTime stamp;
    EXPECT_TRUE(stamp.IsValid());
    stamp.Reset();
    EXPECT_FALSE((stamp - 24h).IsValid());
    EXPECT_EQ(stamp.GetAsCompactDate(), "16010101");
}

TEST(DateTime, FileTimesAreLocal) {
    setenv("TZ", "EAST-2", 1);
    tzset();
    EXPECT_EQ(CDateTime::FromUnixTime(1'000'000'000), At(2001, 9, 9, 3, 46, 40));
    EXPECT_FALSE(CDateTime::FromUnixTime(INT64_MAX).IsValid());
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace zantobase
