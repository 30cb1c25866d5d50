// Follows one PID's continuity_counter to find lost and repeated packets (ISO/IEC 13818-1, 2.4.3.3).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "spl/ts/packet.h"

namespace SPL_TS {

class ContinuityTracker {
 public:
  /// Takes the next packet's counter. True when packets are missing before it.
  bool FindGap(uint8_t counter) {
    const bool gap = started_ && !IsContinuous(counter_, counter);
    if (counter != counter_) kept_size_ = kNothingKept;
    started_ = true;
    counter_ = counter;
    gaps_ += gap;
    gap_unreported_ |= gap;
    return gap;
  }

  /// Whether the packet just counted repeats the counter and payload of the last one that was asked about. The
  /// counter alone would not do: some multiplexers never advance it.
  bool IsDuplicate(const TSPacketEvent& packet) {
    const auto payload = GetPayload(packet);
    if (payload.size() == kept_size_ && std::ranges::equal(payload, std::span(kept_).last(kept_size_))) return true;
    // Always the whole body, since a copy of fixed size is a few vector moves.
    std::memcpy(kept_.data(), packet.GetData() + kPacketHeaderSize, kept_.size());
    kept_size_ = payload.size();
    return false;
  }

  /// Whether there was a gap since the last call; it may have shown in a packet without payload.
  bool TakeGap() { return std::exchange(gap_unreported_, false); }

  /// Forgets all but the number of gaps.
  void Reset() {
    started_ = false;
    gap_unreported_ = false;
    kept_size_ = kNothingKept;
  }
  uint64_t GetGapCount() const { return gaps_; }

 private:
  static constexpr size_t kNothingKept = SIZE_MAX;

  bool started_ = false;
  bool gap_unreported_ = false;
  uint8_t counter_ = 0;
  uint64_t gaps_ = 0;
  size_t kept_size_ = kNothingKept;
  std::array<uint8_t, kPacketSize - kPacketHeaderSize> kept_{};
};

}  // namespace SPL_TS
