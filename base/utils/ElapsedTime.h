#pragma once

#include <cstdint>

namespace zantobase {

/// The time-out that never runs out.
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

/// Milliseconds since the first call, on a clock that is never set. Wraps after 49.7 days, so compare only
/// unsigned differences of two readings.
uint32_t GetElapsedMillis();

}  // namespace zantobase
