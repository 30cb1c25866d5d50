// Time, bitrate and jitter as the PCRs of one PID give them.
#pragma once

#include <array>

#include "bitstream/common/parser.h"
#include "bitstream/readers/ts/statistics.h"

namespace bitstream::stream_reader::ts {

inline constexpr int64_t kPcrFrequency = 27'000'000;
inline constexpr int64_t kPcrTicksPerPts = 300;
inline constexpr int64_t kPtsPeriod = int64_t{1} << 33;
inline constexpr int64_t kPcrPeriod = kPtsPeriod * kPcrTicksPerPts;

/// Rounds to the nearest tick; one time base's missing time becomes the other's.
int64_t RescaleTime(int64_t value, const TimeBase& from, const TimeBase& to);

struct PcrSample {
  int64_t pcr = 0;
  uint64_t position = 0;  ///< Of the packet's first byte in the input.
  uint64_t packet_index = 0;
  int64_t wall_time = 0;          ///< In 100 ns since 1970.
  uint64_t discontinuities = 0;   ///< Continuity errors, on any PID, since the sample before.
  std::optional<double> bitrate;  ///< Of the transport stream since the sample before, in bit/s.
};

class PcrClock {
 public:
  static constexpr TimeBase kTimeBase{1, kPcrFrequency};

  /// When a step between two PCRs is a jump, which the continuous time leaves out. By default none is.
  struct JumpRules {
    int64_t max_step = 0;  ///< The longest usual step, in ticks; one over twice as long is a jump.
    int64_t min_step = 0;
    int64_t wall_threshold = 0;   ///< So is a pause of this many milliseconds,
    bool use_wall_clock = false;  ///< if this is set; the wall clock then bridges each jump.
  };

  explicit PcrClock(size_t packet_size) : packet_size_(packet_size) {}

  /// Fills in the sample's last two members. `new_time_base` is the packet's discontinuity_indicator.
  void AddSample(PcrSample sample, bool new_time_base);
  /// Packets are missing, so the byte count up to the next sample means nothing.
  void OnContinuityError();
  /// The PCR that a packet at `position` would carry, without wrapping.
  std::optional<int64_t> ExtrapolatePcr(uint64_t position) const;

  size_t packet_size() const { return packet_size_; }
  /// Ticks since the first sample, across wraps and changes of the time base.
  int64_t continuous_time() const { return static_cast<int64_t>(time_); }
  /// 0 is the newest sample; up to 16 are kept.
  const PcrSample& Sample(size_t age) const { return ring_[(sample_count_ - 1 - age) % ring_.size()]; }

  JumpRules rules;
  std::optional<double> bitrate;  ///< The last that a sample had.
  std::optional<bool> stable;
  std::optional<double> jitter;  ///< Of the newest sample in nanoseconds, while the bitrate is stable.
  QStatT<double> bitrate_stats;
  QStatT<int64_t> step_stats;  ///< Of the steps that `rules` call usual.

 private:
  void UpdatePcrTime(const PcrSample& sample, bool new_time_base);
  void MeasureRate(PcrSample& sample, const PcrSample& previous);

  const size_t packet_size_;
  std::array<PcrSample, 16> ring_;
  uint64_t sample_count_ = 0;
  uint64_t discontinuities_ = 0;
  uint64_t time_ = 0;  // Unsigned, since a stream of backward steps makes it wrap.
  int64_t delta_ = 0;  // The last step.
  bool jump_pending_ = false;
};

}  // namespace bitstream::stream_reader::ts
