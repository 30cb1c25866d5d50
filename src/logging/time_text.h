// Times and time differences as readable durations, such as "1h 02m 03.004s".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace logging {

/// A tick lasts numerator / denominator seconds.
struct TimeScale {
  int64_t numerator;
  int64_t denominator;
  int64_t missing;  ///< The value that stands for no time.
};

inline constexpr TimeScale kReferenceTimeScale{1, 10'000'000, INT64_MAX};
inline constexpr TimeScale kMillisecondScale{1, 1000, INT64_MAX};

/// Returns what snprintf would. A missing time gives the empty text.
int FormatTimeText(char* buffer, size_t capacity, int64_t value, const TimeScale& scale = kReferenceTimeScale);

/// "10000000 (1.000s)", or "invalid time".
std::string TimeToString(int64_t value, const TimeScale& scale = kReferenceTimeScale);

}  // namespace logging
