// When to repeat a test that reads all the bytes gathered so far.
#pragma once

#include <algorithm>
#include <cstdint>

namespace DMX::PUSH {

/// After every block, the cost would grow with the square of the bytes when blocks are small. So the test runs for
/// each packet's worth at first, and then whenever an eighth more has arrived.
class RetrySchedule {
 public:
  /// `gathered` counts all bytes since the start. A true answer counts as a test.
  bool IsDue(int64_t gathered) {
    if (gathered < next_) return false;
    next_ = gathered + (gathered < kEagerBytes ? kSmallestStep : std::min(gathered / 8, kLargestStep));
    return true;
  }

 private:
  static constexpr int64_t kEagerBytes = 32 * 1024;
  static constexpr int64_t kSmallestStep = 188;
  static constexpr int64_t kLargestStep = 64 * 1024;

  int64_t next_ = 0;
};

}  // namespace DMX::PUSH
