#include "base/utils/DateTime.h"

#include "base/platform/Clock.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

namespace chrono = std::chrono;

constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;  // The last whole one that a 64-bit stamp holds.
constexpr chrono::sys_days kEpoch = chrono::year(kFirstYear) / chrono::January / 1;

constexpr bool IsBetween(int value, int lowest, int highest) {
    return value >= lowest && value <= highest;
}

chrono::year_month_day ToDate(CDateTime::Span stamp) {
    return kEpoch + chrono::floor<chrono::days>(stamp);
}

CDateTime FromLocalTime(const platform::LocalTime& time) {
    CDateTime stamp = CDateTime::Invalid();
    if (!stamp.SetDateTime(time.year, time.month, time.day, time.hour, time.minute, time.second)) {
        return stamp;
    }
    return stamp - chrono::milliseconds(-time.millisecond);
}

}  // namespace

CDateTime::CDateTime() : CDateTime(FromLocalTime(platform::GetLocalTime())) {}

CDateTime CDateTime::FromUnixTime(int64_t seconds) {
    return FromLocalTime(platform::ToLocalTime(seconds));
}

bool CDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    m_valid = false;
    // The calendar types wrap large numbers round, so their own test alone would pass month 257.
    const chrono::year_month_day date = chrono::year(year) / month / day;
    if (!IsBetween(year, kFirstYear, kLastYear) || !IsBetween(month, 1, 12) || !IsBetween(day, 1, 31) ||
        !date.ok()) {
        return false;
    }
    if (!IsBetween(hour, 0, 23) || !IsBetween(minute, 0, 59) || !IsBetween(second, 0, 59)) {
        return false;
    }
    m_stamp = chrono::sys_days(date) - kEpoch + chrono::hours(hour) + chrono::minutes(minute) +
              chrono::seconds(second);
    m_valid = m_stamp != Span::zero();
    return m_valid;
}

bool CDateTime::ParseW3CDateTime(std::string_view text) {
    const std::string_view date = text.substr(0, text.find('T'));
    std::string_view time = date.size() < text.size() ? text.substr(date.size() + 1) : "";
    time = time.substr(0, time.find_first_of("+-Z"));

    const auto field = [](std::string_view part, size_t position, size_t length = 2) {
        return ConvertStringToInt(part.substr(position, length));
    };
    const auto holds = [](std::string_view part, std::string_view form) {
        return part.size() >= form.size();
    };
    const bool hasDay = holds(date, "YYYY-MM-DD");
    const bool hasMinute = holds(time, "hh:mm");
    return SetDateTime(holds(date, "YYYY") ? field(date, 0, 4) : 0, hasDay ? field(date, 5) : 1,
                       hasDay ? field(date, 8) : 1, hasMinute ? field(time, 0) : 0,
                       hasMinute ? field(time, 3) : 0, holds(time, "hh:mm:ss") ? field(time, 6) : 0);
}

int CDateTime::GetYear() const {
    return static_cast<int>(ToDate(m_stamp).year());
}

std::string CDateTime::GetAsCompactDate() const {
    const chrono::year_month_day date = ToDate(m_stamp);
    return StringUtils::Format("%04i%02u%02u", static_cast<int>(date.year()),
                               static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

}  // namespace zantobase
