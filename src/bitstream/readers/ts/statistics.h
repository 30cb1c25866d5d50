// Running statistics of a series of values, and the rate of an input against the wall clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>

namespace bitstream::stream_reader::ts {

using SteadyTime = std::chrono::steady_clock::time_point;

/// Cuts toward zero. Values from a hostile stream can be anything, so it saturates, with room left to add.
inline int64_t ToInteger(double value) {
  constexpr double kLimit = 0x1p62;
  return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

template <class T>
struct QStatT {
  uint64_t count = 0;
  std::optional<T> last;
  std::optional<T> min;
  std::optional<T> max;
  std::optional<double> mean;
  std::optional<double> variance;  ///< Of the population.
  std::optional<double> spread;    ///< The standard error of the mean, in percent of the mean.
  std::optional<int64_t> window;   ///< Milliseconds after which the series starts anew.
  SteadyTime reset_time;

  void Add(T value) { Add(value, window ? std::chrono::steady_clock::now() : SteadyTime()); }

  void Add(T value, SteadyTime now) {
    if (window && now - reset_time >= std::chrono::milliseconds(*window)) {
      reset_time = now;
      Clear();
    }
    last = value;
    min = std::min(min.value_or(value), value);
    max = std::max(max.value_or(value), value);
    const auto n = static_cast<double>(++count);
    const auto x = static_cast<double>(value);
    const double old_mean = mean.value_or(0);
    const double new_mean = mean.emplace(old_mean + (x - old_mean) / n);
    if (count == 1) return;
    variance = (x - new_mean) * (x - new_mean) / (n - 1) + (n - 1) / n * variance.value_or(0);
    spread.reset();
    if (new_mean != 0) spread = std::sqrt(*variance / n) / new_mean * 100;
  }

  void Clear() { *this = {.window = window, .reset_time = reset_time}; }
};

class BitrateMeter {
 public:
  /// The first call starts the meter.
  void Add(uint64_t bytes) {
    if (!start_) Start(std::chrono::steady_clock::now());
    bytes_ += bytes;
  }
  void Start(SteadyTime now) { start_ = now; }

  /// In bit/s; 0 until a microsecond has passed.
  uint64_t Bitrate(SteadyTime now) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start_.value_or(now)).count();
    if (elapsed <= 0) return 0;
    return ToInteger(std::round(static_cast<double>(bytes_) * 8 / static_cast<double>(elapsed) * 1e6));
  }

 private:
  uint64_t bytes_ = 0;
  std::optional<SteadyTime> start_;
};

}  // namespace bitstream::stream_reader::ts
