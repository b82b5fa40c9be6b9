#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zantobase {

/// A reading of the local wall clock, with no time zone, from the year 1601 on. A plain value.
class CDateTime {
public:
    /// 100 nanoseconds. Coarser durations, such as `std::chrono::days`, convert implicitly.
    using Span = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

    /// The current local time.
    CDateTime();

    /// A stamp as Reset() leaves it.
    static CDateTime Invalid() { return CDateTime(Span::zero(), false); }

    /// The local time at so many seconds after 1970-01-01 UTC.
    static CDateTime FromUnixTime(int64_t seconds);

    /// Makes the stamp invalid, and 1601-01-01 00:00:00.
    void Reset() { *this = Invalid(); }

    /// False when the fields are no calendar date and time of day; the stamp is then invalid and keeps its
    /// value.
    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);

    /// Reads "YYYY[-MM-DD][Thh:mm[:ss]]" by position; a time zone behind it is ignored. Fails as
    /// SetDateTime() does.
    bool ParseW3CDateTime(std::string_view text);

    bool IsValid() const { return m_valid; }
    int GetYear() const;

    /// "YYYYMMDD", also for an invalid stamp.
    std::string GetAsCompactDate() const;

    CDateTime operator-(Span span) const { return CDateTime(m_stamp - span, m_valid); }
    bool operator==(const CDateTime&) const = default;

private:
    CDateTime(Span stamp, bool valid) : m_stamp(stamp), m_valid(valid) {}

    Span m_stamp;  ///< Since 1601-01-01 00:00:00.
    bool m_valid;
};

}  // namespace zantobase
