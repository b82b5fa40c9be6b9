#pragma once

#include <cstdint>

namespace platform {

/// A date and time of day in the machine's time zone.
struct LocalTime {
    int year = 0;
    int month = 0;  ///< 1 to 12
    int day = 0;    ///< 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

LocalTime GetLocalTime();

/// The local time at `unixSeconds` after the start of 1970 (UTC); all zero when it is out of range.
LocalTime ToLocalTime(int64_t unixSeconds);

}  // namespace platform
