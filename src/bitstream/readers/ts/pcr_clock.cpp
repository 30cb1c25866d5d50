/*
 * Turns the PCR samples of a PID into a continuous time, a bitrate and a jitter. AddSample first
 * advances the time, then measures the rate against the newest stored sample, and only then puts
 * the new one into the ring, so Sample(0) means the previous sample until that last step. A
 * continuity error leaves the next sample without a rate, but the time still advances.
 * ExtrapolatePcr works from the newest sample's own bitrate.
 */
#include "bitstream/readers/ts/pcr_clock.h"

#include <numeric>
#include <utility>

namespace bitstream::stream_reader::ts {
namespace {

constexpr TimeBase kMilliseconds{1, 1000};
constexpr int64_t kWallTicksPerMillisecond = 10'000;
constexpr double kStableSpreadPercent = 0.1;
constexpr uint64_t kMaxBitrateSamples = 100;

/// A PCR that falls has wrapped.
int64_t Step(const PcrSample& from, const PcrSample& to) {
  // With kPcrPeriod at 2,576,980,377,600, a fall from 2,576,980,377,500 to 200 is a step of 300
  // ticks.
  return to.pcr - from.pcr + (to.pcr < from.pcr ? kPcrPeriod : 0);
}

double BitsBetween(uint64_t from, uint64_t to) { return static_cast<double>(static_cast<int64_t>(to - from)) * 8; }

}  // namespace

int64_t RescaleTime(int64_t value, const TimeBase& from, const TimeBase& to) {
  if (value == from.no_time) return to.no_time;
  const int64_t x = to.den * from.num;
  const int64_t y = from.den * to.num;
  if (x == y) return value;
  if (y == 0) return 0;
  const int64_t divisor = std::gcd(x, y);
  // Exact: the divisor is the greatest common one.
  // NOLINTNEXTLINE(bugprone-integer-division)
  const double ratio = static_cast<double>(x / divisor) / static_cast<double>(y / divisor);
  return ToInteger(std::round(ratio * static_cast<double>(value)));
}

void PcrClock::AddSample(PcrSample sample, bool new_time_base) {
  UpdatePcrTime(sample, new_time_base);
  sample.discontinuities = std::exchange(discontinuities_, 0);
  jitter.reset();
  if (sample_count_ > 0 && sample.discontinuities == 0 && !new_time_base) MeasureRate(sample, Sample(0));
  ring_[sample_count_++ % ring_.size()] = sample;
}

void PcrClock::UpdatePcrTime(const PcrSample& sample, bool new_time_base) {
  // Here jump_pending_ still tells of the previous step: after a jump delta_ is no usual step, so
  // max_step stands in for it.
  int64_t expected = jump_pending_ || delta_ == 0 ? rules.max_step : delta_;
  int64_t elapsed_ms = 0;
  if (sample_count_ > 0) {
    // The PCRs of two time bases say nothing about the time between them: the last step stands in.
    if (!new_time_base) delta_ = Step(Sample(0), sample);
    elapsed_ms = (sample.wall_time - Sample(0).wall_time) / kWallTicksPerMillisecond;
  }
  if (rules.use_wall_clock) expected = RescaleTime(elapsed_ms, kMilliseconds, kTimeBase);

  // With max_step at 2,700,000, a step of 5,400,001 is a jump, and the time moves on by the
  // expected step instead.
  jump_pending_ = (rules.max_step != 0 && delta_ > 2 * rules.max_step) ||
                  (rules.use_wall_clock && rules.wall_threshold != 0 && rules.wall_threshold <= elapsed_ms);
  time_ += static_cast<uint64_t>(jump_pending_ ? expected : delta_);
  if (rules.min_step <= delta_ && delta_ <= rules.max_step) step_stats.Add(delta_);
}

void PcrClock::MeasureRate(PcrSample& sample, const PcrSample& previous) {
  const auto ticks = static_cast<double>(Step(previous, sample));
  const double bit_ticks = BitsBetween(previous.position, sample.position) * kPcrFrequency;
  if (ticks > 0) {
    bitrate = sample.bitrate = bit_ticks / ticks;
    bitrate_stats.Add(*bitrate);
  }
  // Below two samples the verdict stays as it was, also after the statistics are cleared.
  if (bitrate_stats.count >= 2) stable = bitrate_stats.spread.value_or(0) < kStableSpreadPercent;
  if (bitrate_stats.count > kMaxBitrateSamples) bitrate_stats.Clear();
  if (stable.value_or(false) && previous.bitrate) {
    // At a previous 10 Mbit/s, 400,000 bits should take 1,080,000 ticks; 1,080,027 ticks give a
    // jitter of 1,000 ns.
    jitter = (ticks - bit_ticks / *previous.bitrate) * 1e9 / kPcrFrequency;
  }
}

void PcrClock::OnContinuityError() {
  bitrate_stats.Clear();
  ++discontinuities_;
}

std::optional<int64_t> PcrClock::ExtrapolatePcr(uint64_t position) const {
  // Before the first sample the index wraps to an entry still at its defaults, which has no
  // bitrate.
  const PcrSample& newest = Sample(0);
  if (newest.bitrate.value_or(0) == 0) return std::nullopt;
  return newest.pcr + ToInteger(std::round(BitsBetween(newest.position, position) / *newest.bitrate * kPcrFrequency));
}

}  // namespace bitstream::stream_reader::ts
