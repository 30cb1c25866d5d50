#include "logging/time_text.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "platform/text.h"

namespace logging {
namespace {

/// The magnitude of a time in milliseconds, rounded and saturated.
int64_t Milliseconds(int64_t value, const TimeScale& scale) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  if (magnitude == static_cast<uint64_t>(scale.missing)) return INT64_MAX;
  const int64_t common = std::gcd(1000 * scale.numerator, scale.denominator);
  const int64_t numerator = 1000 * scale.numerator / common;
  const int64_t denominator = scale.denominator / common;
  if (numerator == denominator) return static_cast<int64_t>(std::min<uint64_t>(magnitude, INT64_MAX));
  const double milliseconds =
      static_cast<double>(magnitude) * static_cast<double>(numerator) / static_cast<double>(denominator);
  return milliseconds < 0x1p63 ? std::llround(milliseconds) : INT64_MAX;
}

}  // namespace

int FormatTimeText(char* buffer, size_t capacity, int64_t value, const TimeScale& scale) {
  if (value == scale.missing) return std::snprintf(buffer, capacity, "%s", "");
  const int sign = value < 0 ? -1 : 1;
  const int64_t total = Milliseconds(value, scale);
  const int64_t days = total / 86'400'000;
  const int hours = total / 3'600'000 % 24;
  const int minutes = total / 60'000 % 60;
  const int seconds = total / 1000 % 60;
  const int millis = total % 1000;

  if (days) {
    return std::snprintf(buffer, capacity, "%" PRId64 "d %02dh %02dm %02d.%03ds", sign * days, hours, minutes, seconds,
                         millis);
  }
  if (hours) return std::snprintf(buffer, capacity, "%dh %02dm %02d.%03ds", sign * hours, minutes, seconds, millis);
  if (minutes) return std::snprintf(buffer, capacity, "%dm %02d.%03ds", sign * minutes, seconds, millis);
  if (seconds) return std::snprintf(buffer, capacity, "%d.%03ds", sign * seconds, millis);
  return std::snprintf(buffer, capacity, "%dms", sign * millis);
}

std::string TimeToString(int64_t value, const TimeScale& scale) {
  if (value == scale.missing) return "invalid time";
  char duration[64];
  FormatTimeText(duration, sizeof duration, value, scale);
  return platform::Format("%" PRId64 " (%s)", value, duration);
}

}  // namespace logging
