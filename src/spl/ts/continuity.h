// Follows each PID's continuity_counter to find lost and repeated packets (ISO/IEC 13818-1, 2.4.3.3).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "spl/ts/packet.h"

namespace SPL_TS {

/// One PID's counter and its gaps. It is small enough to be kept for every PID from the start, so that the PIDs
/// which bit errors invent cost no memory.
class ContinuityTracker {
 public:
  /// Takes the next packet's counter. True when packets are missing before it.
  bool FindGap(uint8_t counter) {
    if (started_ && !IsContinuous(counter_, counter)) [[unlikely]] {
      Break(counter);
      return true;
    }
    if (counter != counter_) has_last_ = false;
    started_ = true;
    counter_ = counter;
    return false;
  }

  /// The packet that has just broken the count may be another PID's that a bit error in its PID sent here: until the
  /// next counter tells (`Confirms`), it is held in doubt.
  void Doubt() { doubted_ = true; }
  bool IsInDoubt() const { return doubted_; }
  /// Takes the counter behind a doubted packet, before `FindGap`. False when it continues the count from before the
  /// doubted packet and not the doubted packet's, which is then dismissed. True otherwise: the doubted packet came
  /// after a loss, or a bit error spoilt its counter or that of the packet before it.
  bool Confirms(uint8_t counter) {
    if (IsForeign(counter)) {
      Dismiss();
      return false;
    }
    doubted_ = false;
    return true;
  }
  /// Takes the doubted packet for this PID's own, though no counter has told.
  void Vouch() { doubted_ = false; }
  /// Takes the doubted packet for one that was not of this PID: all is as if it had not come, but for its gap, which
  /// counts it as lost.
  void Dismiss() {
    doubted_ = false;
    counter_ = before_.counter;
    has_last_ = before_.has_last;
    gap_unreported_ = before_.gap_unreported;
  }

  /// Whether a payload was kept (`KeepsLast`) since the counter last changed: only then can a payload repeat it.
  bool HasLast() const { return has_last_; }
  void KeepsLast() { has_last_ = true; }

  /// Whether there was a gap since the last call; it may have shown in a packet without payload.
  bool TakeGap() { return std::exchange(gap_unreported_, false); }

  /// Forgets all but the number of gaps.
  void Reset() {
    started_ = false;
    gap_unreported_ = false;
    has_last_ = false;
    doubted_ = false;
  }
  uint64_t GetGapCount() const { return gaps_; }
  void SetGapCount(uint64_t gaps) { gaps_ = gaps; }

 private:
  /// What a doubted packet may have to give back.
  struct Before {
    uint8_t counter = 0;
    bool has_last = false;
    bool gap_unreported = false;
  };

  /// The packets that a counter of `counter` right behind `previous` leaves out.
  static int Missing(uint8_t previous, uint8_t counter) { return (counter - previous - 1) & 0x0F; }

  /// Whether the doubted packet was another PID's, by the counter behind it.
  bool IsForeign(uint8_t counter) const {
    if (IsContinuous(counter_, counter)) return false;
    if (IsContinuous(before_.counter, counter)) return true;
    // Neither count is whole, so a packet behind the doubted one is missing too. The doubted packet is the PID's own
    // when its counter is one bit away from the one due, as a bit error in the counter leaves it, or when that
    // reading leaves fewer packets missing.
    const auto due = static_cast<uint8_t>((before_.counter + 1) & 0x0F);
    if (std::has_single_bit(static_cast<unsigned>(due ^ counter_))) return false;
    return Missing(before_.counter, counter_) + Missing(counter_, counter) >= Missing(before_.counter, counter);
  }

  void Break(uint8_t counter) {
    before_ = {counter_, has_last_, gap_unreported_};
    counter_ = counter;
    has_last_ = false;
    gap_unreported_ = true;
    ++gaps_;
  }

  uint64_t gaps_ = 0;
  uint8_t counter_ = 0;
  bool started_ = false;
  bool gap_unreported_ = false;
  bool has_last_ = false;
  bool doubted_ = false;
  Before before_;
};

/// The last payload of a PID whose payload is used, which a packet sent twice repeats. The counter alone would not
/// tell: some multiplexers never advance it.
class LastPayload {
 public:
  LastPayload() = default;
  // The payload may point into the object itself.
  LastPayload(const LastPayload&) = delete;
  LastPayload& operator=(const LastPayload&) = delete;

  bool Equals(std::span<const uint8_t> payload) const { return std::ranges::equal(payload, last_); }

  /// Makes `payload` the one that the next is compared with. A `lent` payload lies in input that stays valid until
  /// `KeepLent`, and is only pointed at, since most payloads are never compared; any other is copied at once.
  /// True when it has just begun to point into lent input.
  bool Remember(std::span<const uint8_t> payload, bool lent) {
    if (lent) {
      last_ = payload;
      return !std::exchange(lent_, true);
    }
    Copy(payload);
    return false;
  }

  /// Copies a payload that still points into lent input, before that input goes back to its owner.
  void KeepLent() {
    if (std::exchange(lent_, false)) Copy(last_);
  }

  /// The lent input is gone and nothing is compared with it before the next `Remember`.
  void Reset() { lent_ = false; }

 private:
  void Copy(std::span<const uint8_t> payload) {
    std::memcpy(kept_.data(), payload.data(), payload.size());
    last_ = std::span(kept_).first(payload.size());
    lent_ = false;
  }

  bool lent_ = false;  // `last_` points into lent input
  std::span<const uint8_t> last_;
  std::array<uint8_t, kPacketSize - kPacketHeaderSize> kept_{};
};

}  // namespace SPL_TS
