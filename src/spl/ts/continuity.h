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
    // The counter first: it continues on nearly every packet, and a PID's first packet is the rare one that asks.
    if (!IsContinuous(counter_, counter) && started_) [[unlikely]] {
      Break(counter);
      return true;
    }
    if (counter != counter_) has_last_ = false;
    started_ = true;
    counter_ = counter;
    NotePlain();
    return false;
  }

  /// Takes the counter of a packet whose header ends in `controls`, if the packet continues the PID's payload in
  /// step: not scrambled, payload and no adaptation field, its counter one past the last, and the PID settled with no
  /// gap unreported. The counter is then taken as `FindGap`, `KeepsLast` and `TakeGap` take a payload's, which tell
  /// neither a gap nor a repeat; false leaves all as it was.
  bool TakesPlain(uint8_t controls) {
    if (controls != plain_controls_) return false;
    counter_ = controls & 0x0F;
    started_ = true;
    has_last_ = true;
    plain_controls_ = PlainControlsBehind(counter_);
    return true;
  }

  /// The packet that has just broken the count may be another PID's that a bit error in its PID sent here: until the
  /// next counters tell (`Judge`), it is held in doubt. So is a second one that breaks the count again, from the one
  /// before the first and from the first.
  static constexpr int kMostDoubted = 2;
  void Doubt() {
    ++doubted_;
    unsettled_ |= kInDoubt;
    NotePlain();
  }
  bool IsInDoubt() const { return doubted_ > 0; }

  /// Whether the PID's packet takes the plain road: none is held in doubt, and a unit has begun. One test for both,
  /// as every packet asks.
  bool IsSettled() const { return unsettled_ == 0; }

  /// Which of the doubted packets, oldest first, are judged, and which of those are the PID's own.
  struct Verdict {
    int judged = 0;
    std::array<bool, kMostDoubted> own{};
  };
  /// Takes the counter behind the doubted packets, before `FindGap`, and whether its packet `has_payload`. A counter
  /// that continues the count from before them dismisses them; one that continues a doubted packet's count vouches
  /// for it. One that continues none leaves a doubted packet undecided when `may_hold` its packet as the second: two
  /// packets in a row that break the count are both another PID's unless a third continues one of them.
  Verdict Judge(uint8_t counter, bool has_payload, bool may_hold) const {
    const uint8_t before = before_.counter;
    // Without payload the counter does not advance (ISO/IEC 13818-1, 2.4.3.3): one that equals the count from
    // before continues it, whichever doubted packet its counter also follows.
    if (!has_payload && counter == before) return Dismiss();
    if (doubted_ == 1) {
      if (IsContinuous(counter_, counter)) return Own(true);
      if (IsContinuous(before, counter)) return Own(false);
      if (may_hold) return {};
      return Own(IsOwn(before, counter_, counter));
    }
    if (IsContinuous(counter_, counter)) return Own(IsOwn(before, first_, counter_), true);
    if (IsContinuous(first_, counter)) return Own(true, false);
    if (IsContinuous(before, counter)) return Own(false, false);
    // A third that breaks the count: the reading that leaves fewest packets missing is taken. Where one doubted
    // packet or the other leaves as few, the third may be another PID's too: the first is judged by the second's
    // counter, and the second by those that follow.
    const int first = Missing(before, first_);
    const int first_only = first + Missing(first_, counter);
    const int second_only = Missing(before, counter_) + Missing(counter_, counter);
    const int least = std::min({Missing(before, counter), first_only, second_only,
                                first + Missing(first_, counter_) + Missing(counter_, counter)});
    if (least == Missing(before, counter)) return Own(false, false);
    if (first_only == least && second_only == least) return {.judged = 1, .own = {IsOwn(before, first_, counter_)}};
    if (first_only == least) return Own(true, false);
    return second_only == least ? Own(false, true) : Own(true, true);
  }
  /// When nothing comes behind the doubted packets, at the end of the input or once the multiplex has long passed
  /// them: each is the PID's own where its counter is one to three packets past the one due, as losses leave it, or
  /// one bit away from it, as a bit error in the counter leaves it; another PID's otherwise.
  ///
  /// A stray's counter may be any, each as likely, while scattered losses in a row grow rarer with each packet. In
  /// captures hit in one packet of 50 or of 20, one break of a PID's count in twenty whose counter was two past the due
  /// one was a stray, but one in three of those three past; of those one bit away, one in twenty. A burst, though, or
  /// a lost datagram of seven packets, takes several packets of a PID that sends its packets in runs, as a PID of a
  /// multiplex far above its rate does. The strays that a quiet PID, such as subtitles, gets from a busy PID one bit
  /// away in the PID field outnumber its own losses, and are taken for its own only where their counter falls on one
  /// of these few.
  Verdict JudgeAlone() const {
    Verdict verdict{.judged = doubted_};
    uint8_t last = before_.counter;
    for (int i = 0; i < doubted_; ++i) {
      const uint8_t counter = i + 1 == doubted_ ? counter_ : first_;
      verdict.own[i] = IsOwnAlone(last, counter);
      if (verdict.own[i]) last = counter;
    }
    return verdict;
  }
  /// Judges every doubted packet another PID's.
  Verdict Dismiss() const { return {.judged = doubted_}; }

  /// Goes back to the count before the doubted packets, once they are judged. Then `Resume` takes each that is the
  /// PID's own, in order, and `Redoubt` one that is not judged yet.
  void Settle() {
    doubted_ = 0;
    unsettled_ &= ~kInDoubt;
    counter_ = before_.counter;
    has_last_ = before_.has_last;
    gap_unreported_ = before_.gap_unreported;
    NotePlain();
  }
  /// Takes a doubted packet for the PID's own: the count goes on from it, behind a gap. Its gap has been counted.
  void Resume(uint8_t counter) {
    counter_ = counter;
    has_last_ = false;
    gap_unreported_ = true;
    NotePlain();
  }
  /// Holds the doubted packet with `counter` in doubt again, alone, behind the count as it now stands.
  void Redoubt(uint8_t counter) {
    before_ = {counter_, has_last_, gap_unreported_};
    Resume(counter);
    doubted_ = 1;
    unsettled_ |= kInDoubt;
    NotePlain();
  }

  /// Whether a unit has begun on the PID (`Begins`) since its count started. A continuation before that carries the
  /// rest of a unit whose start was missed, and nothing that can be delivered.
  bool HasBegun() const { return (unsettled_ & kNotBegun) == 0; }
  /// Takes a packet that is the PID's own, which `unit_start` when its payload_unit_start_indicator is set.
  void Begins(bool unit_start) {
    if (unit_start) unsettled_ &= ~kNotBegun;
    NotePlain();
  }

  /// Whether a payload was kept (`KeepsLast`) since the counter last changed: only then can a payload repeat it.
  bool HasLast() const { return has_last_; }
  void KeepsLast() { has_last_ = true; }

  /// Whether there was a gap since the last call; it may have shown in a packet without payload.
  bool TakeGap() {
    if (!gap_unreported_) return false;
    gap_unreported_ = false;
    NotePlain();
    return true;
  }

  /// Forgets all but the number of gaps.
  void Reset() {
    started_ = false;
    gap_unreported_ = false;
    has_last_ = false;
    doubted_ = 0;
    unsettled_ = kNotBegun;
    NotePlain();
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

  static constexpr uint8_t kPayloadOnly = 0x10;  // adaptation_field_control '01', transport_scrambling_control '00'
  static constexpr uint16_t kNoPlainControls = 0x100;  // no byte equals it

  /// The last header byte of the packet that continues the count from `counter` in step.
  static uint16_t PlainControlsBehind(uint8_t counter) { return kPayloadOnly | ((counter + 1) & 0x0F); }
  /// Brings `plain_controls_` up to date with the count and the marks that keep packets off the plain road.
  void NotePlain() {
    plain_controls_ = unsettled_ == 0 && !gap_unreported_ ? PlainControlsBehind(counter_) : kNoPlainControls;
  }

  /// The packets that a counter of `counter` right behind `previous` leaves out.
  static int Missing(uint8_t previous, uint8_t counter) { return (counter - previous - 1) & 0x0F; }

  static Verdict Own(bool first) { return {.judged = 1, .own = {first}}; }
  static Verdict Own(bool first, bool second) { return {.judged = 2, .own = {first, second}}; }

  /// Whether the packet with `doubted` behind `before` is the PID's own, with no counter behind it (`JudgeAlone`).
  static bool IsOwnAlone(uint8_t before, uint8_t doubted) {
    const auto due = static_cast<uint8_t>((before + 1) & 0x0F);
    return Missing(before, doubted) <= 3 || std::has_single_bit(static_cast<unsigned>(due ^ doubted));
  }
  /// Whether the packet with `doubted` behind `before` is the PID's own, by the counter behind it that continues
  /// neither.
  static bool IsOwn(uint8_t before, uint8_t doubted, uint8_t counter) {
    // Neither count is whole, so a packet behind the doubted one is missing too. The doubted packet is the PID's own
    // when its counter is one bit away from the one due, as a bit error in the counter leaves it, or when that
    // reading leaves fewer packets missing.
    const auto due = static_cast<uint8_t>((before + 1) & 0x0F);
    if (std::has_single_bit(static_cast<unsigned>(due ^ doubted))) return true;
    return Missing(before, doubted) + Missing(doubted, counter) < Missing(before, counter);
  }

  void Break(uint8_t counter) {
    if (doubted_ == 0) {
      before_ = {counter_, has_last_, gap_unreported_};
    } else {
      first_ = counter_;
    }
    counter_ = counter;
    has_last_ = false;
    gap_unreported_ = true;
    ++gaps_;
    NotePlain();
  }

  uint64_t gaps_ = 0;
  // The last header byte that a packet must have to be taken in step (`TakesPlain`), or `kNoPlainControls` while
  // the PID is unsettled or a gap is unreported: kept wherever they or the counter change, so that a plain packet
  // compares one value for them all.
  uint16_t plain_controls_ = kNoPlainControls;
  uint8_t counter_ = 0;
  bool started_ = false;
  bool gap_unreported_ = false;
  bool has_last_ = false;
  // Why the PID's packets leave the plain road (`IsSettled`), a bit each.
  enum Unsettled : uint8_t {
    kInDoubt = 0x01,   // `doubted_` is not 0
    kNotBegun = 0x02,  // no unit has begun
  };
  uint8_t unsettled_ = kNotBegun;
  int doubted_ = 0;    // packets held in doubt, at most `kMostDoubted`
  uint8_t first_ = 0;  // the counter of the first of two doubted packets; `counter_` is the second's
  Before before_;      // before the first doubted packet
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
  /// True for the first lent payload since the last `KeepLent`, which is then due before the input goes back.
  bool Remember(std::span<const uint8_t> payload, bool lent) {
    if (lent) {
      last_ = payload;
      lent_ = true;
      return !std::exchange(keep_due_, true);
    }
    Copy(payload);
    return false;
  }

  /// Copies a payload that still points into lent input, before that input goes back to its owner.
  void KeepLent() {
    keep_due_ = false;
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

  bool lent_ = false;      // `last_` points into lent input
  bool keep_due_ = false;  // `Remember` has asked for a `KeepLent` that has not come yet
  std::span<const uint8_t> last_;
  std::array<uint8_t, kPacketSize - kPacketHeaderSize> kept_{};
};

}  // namespace SPL_TS
