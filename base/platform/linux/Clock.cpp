#include "base/platform/Clock.h"

#include <ctime>

namespace platform {

LocalTime GetLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    LocalTime time = ToLocalTime(now.tv_sec);
    time.millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return time;
}

LocalTime ToLocalTime(int64_t unixSeconds) {
    // Keeps the year well inside an int; a file on a share can carry any time stamp.
    constexpr int64_t kLimit = int64_t{1} << 50;
    const time_t seconds = unixSeconds;
    tm fields{};
    if (seconds < -kLimit || seconds > kLimit || localtime_r(&seconds, &fields) == nullptr) {
        return {};
    }
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

}  // namespace platform
