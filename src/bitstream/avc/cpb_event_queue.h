// The fullness of a coded picture buffer, followed through arrivals and removals in time order (H.264 C.1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

#include "bitstream/common/log_sources.h"
#include "logging/log.h"

/// Logs a finding of the HRD check.
#define AVC_HRD_LOG(...) QLOG_AT(::logging::kError, 0, "", log_sources::kAvcHrdVerifier, __func__, __VA_ARGS__)

namespace bitstream {

/// What a schedule got wrong, as bits.
enum HrdViolation : uint32_t { kHrdInitialDelayOutOfRange = 1, kHrdUnderflow = 2, kHrdOverflow = 4 };

struct CpbEvent {
  enum Kind : uint32_t { kInitialArrival, kFinalArrival, kRemoval };

  double time;   ///< Seconds.
  double delta;  ///< Bits added to the buffer.
  uint64_t n;    ///< The access unit.
  Kind kind;
};

/// The standard's symbol for the time of such an event; empty for an unknown kind.
const char* CpbEventKindName(uint32_t kind);

class CpbEventQueue {
 public:
  class Callback {
   public:
    /// Follows each change of the fullness.
    virtual void OnEvent(const CpbEventQueue& queue, const CpbEvent& event, bool flush) = 0;

   protected:
    ~Callback() = default;
  };

  /// Minutes of pictures, where a real buffer holds seconds. Only a stream whose removals run away from its arrivals,
  /// such as a constant-rate one stripped of its filler, has more waiting; the earliest then leave with the next one,
  /// which can hide no overflow.
  static constexpr size_t kMaxPending = 16384;

  explicit CpbEventQueue(Callback* callback = nullptr) : callback_(callback) {}

  /// Queues the three events of an access unit of `b` bits and applies all that are due by its final arrival. More
  /// than `threshold` bits are an overflow.
  void AddAccessUnit(double threshold, double tai, double taf, double tr, double b, uint64_t n);
  void Push(const CpbEvent& event) { events_.push(event); }
  /// Applies the remaining events, without looking for overflow.
  void Flush();

  double fullness() const { return fullness_; }
  size_t pending() const { return events_.size(); }
  uint32_t flags() const { return flags_; }
  void Flag(HrdViolation violation) { flags_ |= violation; }

 private:
  /// By time; within an instant arrivals precede removals.
  struct Later {
    bool operator()(const CpbEvent& a, const CpbEvent& b) const;
  };

  void UpdateFullness(const CpbEvent& event, double threshold, bool flush);
  void MergeEarliest();

  std::priority_queue<CpbEvent, std::vector<CpbEvent>, Later> events_;
  double fullness_ = 0;
  uint32_t flags_ = 0;
  Callback* callback_;
};

}  // namespace bitstream
