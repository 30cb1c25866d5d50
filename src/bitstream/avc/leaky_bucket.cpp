/*
 * Computes when each access unit arrives in the coded picture buffer and when it leaves, checks
 * these times and passes them to the event queue. A unit builds on the final arrival of the one
 * before and on the nominal removal of the one that opened the buffering period, so units must
 * come in stream order. OnEvent turns the queue's events into chart points.
 */
#include "bitstream/avc/leaky_bucket.h"

#include <algorithm>
#include <cmath>

namespace bitstream {
namespace {

constexpr double kTicksPerSecond = 90000;

}  // namespace

void AvcLeakyBucket::AddPicture(double tc, bool cbr_flag, bool low_delay_hrd_flag, double BitRate, double CpbSize,
                                double b, uint64_t n, double cpb_removal_delay, bool has_buffering_period) {
  const bool first = n == 0 || !trn_nb_;
  if (first && n > 0 && !has_buffering_period) return;

  const double delay = current_period.initial_cpb_removal_delay;
  const double trn = first ? delay / kTicksPerSecond : tc * cpb_removal_delay + *trn_nb_;
  double tai = first ? 0 : *taf_prev_;
  if (!first && !cbr_flag) {
    const double offset = has_buffering_period ? 0 : current_period.initial_cpb_removal_delay_offset;
    tai = std::max(trn - (delay + offset) / kTicksPerSecond, tai);
  }
  const double taf = tai + b / BitRate;
  // In low delay mode a late unit leaves at the first clock tick by which it is complete: with tc
  // 0.02, trn 1.00 and taf 1.05, ceil(2.5) gives 3 ticks and a tr of 1.06.
  const double tr = low_delay_hrd_flag && trn <= taf ? trn + tc * std::ceil((taf - trn) / tc) : trn;

  if (!first && has_buffering_period) {
    const double gap = (trn - *taf_prev_) * kTicksPerSecond;
    const double low = std::floor(gap);
    const double high = std::ceil(gap);
    // At a constant rate the delay must equal the gap up to rounding, so a gap of 45000.4 ticks
    // allows 45000 to 45001; at a variable rate only the upper bound applies.
    if (cbr_flag && (delay < low || delay > high)) {
      AVC_HRD_LOG("initial_cpb_removal_delay out of range: %0.0f <= %0.1f <= %0.0f", low, delay, high);
      queue.Flag(kHrdInitialDelayOutOfRange);
    } else if (delay > high) {
      AVC_HRD_LOG("initial_cpb_removal_delay out of range: %0.1f <= %0.0f", delay, high);
      queue.Flag(kHrdInitialDelayOutOfRange);
    }
  }

  queue.AddAccessUnit(std::max(CpbSize, cpb_size_prev_), tai, taf, tr, b, n);
  if (!low_delay_hrd_flag && taf > trn) {
    AVC_HRD_LOG("Buffer underflow: tr,n[%zu](%0.0f) < taf[%zu](%0.0f)", size_t{n}, trn, size_t{n}, taf);
    queue.Flag(kHrdUnderflow);
  }

  if (!buffering_period.empty()) access_unit.push_back({tai, taf, tr, b, n});
  taf_prev_ = taf;
  // Set last, since the removal delay of a unit that opens a period still counts from the previous
  // period's opener.
  if (has_buffering_period) trn_nb_ = trn;
  cpb_size_prev_ = CpbSize;
}

void AvcLeakyBucket::OnEvent(const CpbEventQueue& source, const CpbEvent& event, bool) {
  if (buffering_period.empty() || hrd_parameters.empty()) return;
  const HrdParametersRecord& parameters = hrd_parameters.back();
  if (chart.empty() || !parameters.cbr_flag) {
    const ChartPoint point{event.time, source.fullness()};
    if (chart.empty() || chart.back() != point) chart.push_back(point);
  } else if (event.delta < 0) {
    // At a constant rate the buffer fills in a straight line between removals.
    const double peak = chart.back().b + (event.time - chart.back().t) * parameters.BitRate;
    // A rise and a drop at the same time: from 1000 bits at 0 s, at 1000 bits a second and with a
    // delta of -500 at 2 s, the points are 3000 and 2500.
    chart.push_back({event.time, peak});
    chart.push_back({event.time, peak + event.delta});
  }
}

}  // namespace bitstream
