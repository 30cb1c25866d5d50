// The range of 33-bit time stamps, and distances that cannot overflow.
#pragma once

#include <cstdint>
#include <limits>

#include "spl/frame/reference_time.h"

namespace DMX {

using SPL::kNoTime;
using SPL::kUnitsPerSecond;

inline constexpr int64_t kPtsRangeTicks = int64_t{1} << 33;
/// The same in 100 ns, rounded up: about 26.5 hours.
inline constexpr int64_t kPtsRange = kPtsRangeTicks * 1000 / 9 + 1;

/// |a - b|, saturated.
constexpr int64_t Distance(int64_t a, int64_t b) {
  const uint64_t distance = a > b ? static_cast<uint64_t>(a) - b : static_cast<uint64_t>(b) - a;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  return distance > kMax ? kMax : static_cast<int64_t>(distance);
}

/// a + b, held inside the range of int64_t. A time stamp that is not one of 33 bits, such as an MPEG-4 sync layer's
/// composition time, may lie anywhere in it.
constexpr int64_t SaturatedAdd(int64_t a, int64_t b) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

/// a - b, held inside the range of int64_t.
constexpr int64_t SaturatedSubtract(int64_t a, int64_t b) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (b < 0 && a > kMax + b) return kMax;
  if (b > 0 && a < kMin + b) return kMin;
  return a - b;
}

/// What to add to `time` to bring it to the side of the wrap on which `reference` lies: 0, `range` or `-range`.
constexpr int64_t WrapCorrection(int64_t time, int64_t reference, int64_t range) {
  if (Distance(time, reference) <= range / 2) return 0;
  return time < reference ? range : -range;
}

}  // namespace DMX
