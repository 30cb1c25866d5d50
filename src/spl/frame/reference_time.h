// Reference time (100 ns units), its conversion from the 90 kHz clock, and where in a stream a time was seen.
#pragma once

#include <cstdint>
#include <limits>

namespace SPL {

/// Stands for a missing time, and for a missing position.
inline constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kNoPosition = kNoTime;
inline constexpr int64_t kUnitsPerSecond = 10'000'000;

/// (a * b + d) / c without intermediate overflow, truncated toward zero. Saturates, also for c = 0.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c, int64_t d = 0);

inline int64_t Convert90kHzTo100ns(int64_t ticks) {
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
  return ticks >= -kLimit && ticks <= kLimit ? ticks * 1000 / 9 : MulDiv64(ticks, 1000, 9);
}

struct PairTimePosition {
  int64_t position = kNoPosition;
  int64_t time = kNoTime;

  bool IsValid() const { return position != kNoPosition && time != kNoTime; }
  void Reset() { *this = {}; }
};

}  // namespace SPL
