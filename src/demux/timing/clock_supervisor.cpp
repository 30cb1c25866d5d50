/*
 * Records the last time of each stream, picks one stream to follow, and moves the caller's offset
 * so that elapsed time plus offset trails that stream by the target. The choice is made anew from
 * the records on every time stamp, so the stream that steers can change between calls. Nothing
 * here locks, so calls must be serialised from outside.
 */
#include "demux/timing/clock_supervisor.h"

#include <algorithm>
#include <utility>

#include "demux/log.h"

namespace DMX::PUSH {
namespace {

constexpr int64_t kLatencyUnit = 300'000;
/// A stream whose time is further behind the latest one has stalled or ended.
constexpr int64_t kMaxSynchroLag = 3 * kUnitsPerSecond;

}  // namespace

StreamIdentifier TimeSupervisorClock::ChooseSynchroStream() const {
  int64_t latest = 0;
  for (const auto& [id, stream] : streams_) {
    if (stream.last_time != kNoTime) latest = std::max(latest, stream.last_time);
  }
  for (const StreamCategory category : kSynchroPreference) {
    for (const auto& [id, stream] : streams_) {
      if (stream.category == category && Distance(latest, stream.last_time) <= kMaxSynchroLag) return id;
    }
  }
  // No preferred category has a stream near the latest time, so the first in map order that has a
  // time leads.
  for (const auto& [id, stream] : streams_) {
    if (stream.last_time != kNoTime) return id;
  }
  return {};
}

bool TimeSupervisorClock::ProcessStreamTime(int64_t adjusted_pts, const StreamIdentifier& id, int64_t elapsed,
                                            int64_t now, int64_t& time_correction_offset, StreamCategory category) {
  int64_t& offset = time_correction_offset;
  // Recorded before the choice below, so that a first stream can be chosen on its own time stamp.
  streams_[id] = {adjusted_pts, category};
  const int64_t target = GetTarget();

  if (const StreamIdentifier synchro = ChooseSynchroStream(); synchro != id) {
    LOG_PUSH(kVerbose, "Not a synchrostream: current_stream %s != synchro_stream %s", ID_TEXT(id), ID_TEXT(synchro));
    // Gives the clock a provisional start at minus the target; the synchro stream corrects it
    // later.
    if (offset == kNoTime) offset = -target;
    return false;
  }

  // A latency or a stream far out of line may push the sums to the ends of their range, never past them.
  const int64_t clock_time = offset == kNoTime ? elapsed : SaturatedAdd(elapsed, offset);
  const int64_t delta = SaturatedSubtract(adjusted_pts, clock_time);
  if (offset == kNoTime) {
    // With a PTS of 5 s, 2 s elapsed and a target of 0.3 s, the offset becomes 2.7 s and the clock
    // reads 4.7 s.
    offset = SaturatedSubtract(delta, target);
    LOG_PUSH(kDebug,
             "time_correction_offset = invalid_time, delta_between_pts_and_clock = %s, latency = %s, new "
             "time_correction_offset = %s",
             TIME_TEXT(delta), TIME_TEXT(target), TIME_TEXT(offset));
  } else if (delta < 0) {
    // This puts the clock level with the stream, not the target behind it; with a latency set,
    // later slewing opens that distance.
    offset = SaturatedAdd(offset, delta);
    LOG_PUSH(kDebug,
             "Stream time < clock time, time_correction_offset new value %s (added delta_between_pts_and_clock %s)",
             TIME_TEXT(offset), TIME_TEXT(delta));
  } else if (latency_ != 0) {
    // The first pass only notes the time, as there is no interval yet to scale a step by.
    const int64_t previous = std::exchange(last_adjustment_, now);
    if (previous == kNoTime) return true;
    offset = SaturatedAdd(offset, SlewStep(delta, target, now - previous));
  } else if (delta > kUnitsPerSecond / 10) {
    // Without a latency, a lead of up to 100 ms is left alone; a larger one is closed at once.
    offset = SaturatedAdd(offset, delta);
    LOG_PUSH(kDebug, "delta_between_pts_and_clock %s > UNITS/10, time_correction_offset %s", TIME_TEXT(delta),
             TIME_TEXT(offset));
  }
  LOG_PUSH(kVerbose, "adjusted_pts %s - cur_clock_time %s = delta %s, time_correction_offset %s",
           TIME_TEXT(adjusted_pts), TIME_TEXT(clock_time), TIME_TEXT(delta), TIME_TEXT(offset));
  return true;
}

void TimeSupervisorClock::SetLatency(int64_t latency) {
  latency_ = latency;
  // A latency of 10 gives 3,000,000, which is 300 ms.
  target_ = SPL::MulDiv64(latency, kLatencyUnit, 1);
}

int64_t TimeSupervisorClock::SlewStep(int64_t delta, int64_t target, int64_t since_adjustment) const {
  // A pause of 5 s counts as 1 s, so one step never exceeds 10 ms.
  int64_t step = std::min(since_adjustment, kUnitsPerSecond) / 100;
  const int64_t distance = Distance(target, delta);
  if (distance < std::min(SPL::MulDiv64(latency_, 3, 2), kUnitsPerSecond / 2)) {
    step /= 30;
  } else if (distance < std::min(SPL::MulDiv64(latency_, 2, 1), kUnitsPerSecond)) {
    step /= 10;
  }
  // A positive step advances the clock and so shrinks the stream's lead.
  return delta >= target ? step : -step;
}

int64_t TimeSupervisorClock::GetStreamTimeDelta() const {
  // The iterators found below are dereferenced, which needs at least one record.
  if (streams_.empty()) return 0;
  const auto time_of = [](const auto& entry) { return entry.second.last_time; };
  const auto [earliest, latest] = std::ranges::minmax_element(streams_, {}, time_of);
  return time_of(*latest) == kNoTime ? 0 : time_of(*latest) - time_of(*earliest);
}

// The latency and its target survive.
void TimeSupervisorClock::Clear() {
  ResetAdjustTime();
  streams_.clear();
}

}  // namespace DMX::PUSH
