// Moments for the injected clocks, in whatever time zone the test runs.
#pragma once

#include <ctime>

#include "logging/line_format.h"

namespace logging {

/// A local time in March 2031.
inline TimePoint March(int day, int hour, int minute = 0, int second = 0) {
  std::tm time{
      .tm_sec = second, .tm_min = minute, .tm_hour = hour, .tm_mday = day, .tm_mon = 2, .tm_year = 131, .tm_isdst = -1};
  return std::chrono::system_clock::from_time_t(std::mktime(&time));
}

}  // namespace logging
