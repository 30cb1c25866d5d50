/*
 * Turns one stream's PTS into adjusted times by keeping a running `timebase_offset` and changing
 * it when the input wraps, jumps or pauses. For each unit, `ProcessTime` predicts the decode time
 * from the frame durations, tests the step from the last unit, settles the offset, lets a
 * navigation anchor override it, and stores the unit as the reference for the next. `OnGap`,
 * `NewTimeBaseFrom` and `SetSynchroBase` only leave marks that later calls act on. `Reset` drops
 * those marks, so they must be set after it.
 */
#include "demux/timing/stream_supervisor.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "demux/log.h"

// The steps of ProcessTime all log under its name.
#define LOG_STEP(level, ...)                                                                                       \
  QLOG_AT(logging::level, log_context_, log_sources::kCommonModule, log_sources::kStreamSupervisor, "ProcessTime", \
          __VA_ARGS__)

namespace DMX {

TimeSupervisorStream::TimeSupervisorStream(IStreamInfo& info, int64_t jump_threshold, bool has_gaps,
                                           uint32_t log_context)
    : info_(&info), jump_threshold_(jump_threshold), has_gaps_(has_gaps), log_context_(log_context) {
  Reset();
}

void TimeSupervisorStream::Reset() {
  base = {};
  first_held_pts = last_held_pts = earliest_held_pts = kNoTime;
  state_ = {};
  if (has_gaps_) LOG_COMMON(kDebug, "PID %u potentially has timestamp gaps", info_->GetId().pid);
}

void TimeSupervisorStream::ContinueAfterFlush() {
  if (!state_.initialized) return;
  // The parser starts its frame durations afresh, and the input's positions, by which a new time base is placed, may
  // start again too.
  state_.accumulated_base = kNoTime;
  state_.new_time_base_at = kLastPosition;
  info_->SetFlag();
}

int64_t TimeSupervisorStream::ProcessTime(int64_t original_pts, int64_t accumulated_pts, int64_t initial_offset,
                                          int64_t decode_delay, int64_t position) {
  // Pictures shown out of order lie up to several frames from where the frame durations put them, which at a frame a
  // second is more than the jump threshold; their decode times step by the frame durations.
  const int64_t decode_time = SaturatedSubtract(original_pts, decode_delay);
  const Prediction prediction = Predict(accumulated_pts);
  int64_t threshold = jump_threshold_;
  // A unit without a position carries `kLastPosition`, which also stands for no new time base, so
  // the comparison alone would let it pass. The tighter threshold holds for this one unit.
  if (AwaitsNewTimeBase() && position >= state_.new_time_base_at) {
    state_.new_time_base_at = kLastPosition;
    threshold = std::min(threshold, kNewTimeBaseTolerance);
    LOG_STEP(kDebug, "%s, new time base, PTS = %s, prev_PTS = %s", ID_TEXT(info_->GetId()), TIME_TEXT(original_pts),
             TIME_TEXT(base.prev_PTS));
  }
  const bool wrapped = DetectWrapOrJump(original_pts, decode_time, threshold);
  // `base` must still describe the last unit here and in the call before, so it takes the new PTS
  // and delay only once the offset is settled.
  UpdateOffset(original_pts, decode_time, prediction, wrapped, initial_offset, threshold);
  ApplyAnchor(original_pts);

  base.adjusted_pts = original_pts - base.timebase_offset;
  base.prev_PTS = original_pts;
  base.decode_delay = decode_delay;
  LOG_STEP(kVerbose, "%s, original_pts %s, adjusted_pts %s, timebase_offset %s", ID_TEXT(info_->GetId()),
           TIME_TEXT(original_pts), TIME_TEXT(base.adjusted_pts), TIME_TEXT(base.timebase_offset));

  // The next `Predict` reads these three together, so they must come from one unit. They are taken
  // after the anchor, so that predictions continue the line it set.
  state_.accumulated_base = accumulated_pts;
  state_.original_at_base = decode_time;
  state_.adjusted_at_base = base.AdjustedDecodeTime();
  if (state_.discontinuity) info_->SetFlag();
  return base.adjusted_pts;
}

TimeSupervisorStream::Prediction TimeSupervisorStream::Predict(int64_t accumulated_pts) {
  if (accumulated_pts == kNoTime || accumulated_pts == 0) return {};
  if (state_.accumulated_base == kNoTime || base.prev_PTS == kNoTime) return {};
  LOG_STEP(kVerbose, "%s, accumulated_pts %s", ID_TEXT(info_->GetId()), TIME_TEXT(accumulated_pts));
  const int64_t distance = Distance(accumulated_pts, state_.accumulated_base);
  // `Distance` saturates, so sums too far apart leave here before the plain subtraction below
  // could overflow.
  if (distance >= kPtsRange) return {};
  const int64_t elapsed = accumulated_pts - state_.accumulated_base;
  const int64_t original = SaturatedAdd(state_.original_at_base, elapsed);
  // If the sum was 0 at a decode time of 1 s and is now 80 ms, `original` is 1.08 s but `earliest`
  // stays 1 s, so 1.03 s does not count as early.
  return {elapsed, original, state_.adjusted_at_base + distance,
          state_.accumulated_base == 0 ? std::min(state_.original_at_base, original) : original,
          distance >= jump_threshold_};
}

bool TimeSupervisorStream::DetectWrapOrJump(int64_t original_pts, int64_t decode_time, int64_t threshold) {
  state_.discontinuity = false;
  const int64_t previous = base.DecodeTime();
  if (previous != kNoTime) {
    if (Distance(decode_time, previous) <= threshold) return false;
    for (const auto& [wrap, direction] : {std::pair{kPtsRange, "down"}, {-kPtsRange, "up"}}) {
      if (Distance(SaturatedAdd(decode_time, wrap), previous) >= threshold) continue;
      LOG_STEP(kDebug, "PTS overflow %s, PTS = %s, prev_PTS = %s, PTS jump threshold = %s", direction,
               TIME_TEXT(original_pts), TIME_TEXT(base.prev_PTS), TIME_TEXT(threshold));
      // A wrap down lowers the offset by the range. With an offset of 0, a last PTS 1 s below the
      // range and a new one of 0.5 s, the offset becomes minus the range and the adjusted time
      // steps by 1.5 s.
      base.timebase_offset = base.prev_PTS - base.adjusted_pts - wrap;
      return true;
    }
  }
  state_.discontinuity = true;
  LOG_STEP(kDebug, "%s, discontinuity detected, PTS = %s, prev_PTS = %s, PTS jump threshold = %s",
           ID_TEXT(info_->GetId()), TIME_TEXT(original_pts), TIME_TEXT(base.prev_PTS), TIME_TEXT(threshold));
  return false;
}

void TimeSupervisorStream::UpdateOffset(int64_t original_pts, int64_t decode_time, const Prediction& prediction,
                                        bool wrapped, int64_t initial_offset, int64_t threshold) {
  int64_t& offset = base.timebase_offset;
  const auto continue_from_last = [&](const char* reason) {
    // Repeats the last adjusted time: with 4 s adjusted and a PTS of 100 s, the offset becomes 96
    // s.
    const int64_t old = std::exchange(offset, original_pts - base.adjusted_pts);
    LOG_STEP(kDebug, "%s, %s, adjusting timebase_offset: old value %s, new value %s", ID_TEXT(info_->GetId()), reason,
             TIME_TEXT(old), TIME_TEXT(offset));
  };
  // A wrap has already corrected the offset, and the prediction does not know of it, so it must
  // not move the offset again.
  const bool predicted = prediction.adjusted != kNoTime && !wrapped;
  // Where the PTS steps as the frame durations, or within the threshold where there are none, say, a step of the
  // decode time alone is a DTS that a bit error moved.
  const int64_t previous = base.prev_PTS;
  const bool pts_steps = !wrapped && previous != kNoTime &&
                         (predicted && !prediction.long_step
                              ? Distance(original_pts, SaturatedAdd(previous, prediction.elapsed)) <= threshold
                              : Distance(original_pts, previous) <= threshold);

  // The order of the branches matters: a step that the frame durations or the PTS explain keeps
  // the offset, and only then is a jump placed, by a usable prediction or else at the last
  // adjusted time.
  if (!std::exchange(state_.initialized, true)) {
    offset = initial_offset == kNoTime ? original_pts : initial_offset;
    state_.discontinuity = false;
    LOG_STEP(kDebug, "%s, initialize timebase_offset %s", ID_TEXT(info_->GetId()), TIME_TEXT(offset));
  } else if (predicted && decode_time >= SaturatedSubtract(prediction.earliest, threshold) &&
             decode_time <= SaturatedAdd(prediction.original, threshold)) {
    if (std::exchange(state_.discontinuity, false)) {
      LOG_STEP(kDebug, "%s, the frame durations account for the step: delta_calculated %s", ID_TEXT(info_->GetId()),
               TIME_TEXT(prediction.elapsed));
    }
  } else if (pts_steps) {
    if (std::exchange(state_.discontinuity, false)) {
      LOG_STEP(kDebug, "%s, the PTS accounts for the step: decode delay %s", ID_TEXT(info_->GetId()),
               TIME_TEXT(original_pts - decode_time));
    }
  } else if (predicted && !prediction.long_step) {
    state_.discontinuity = true;
    // This puts the decode time, not the PTS, on the prediction. With 4.04 s predicted, a decode
    // time of 100 s and a PTS of 100.08 s, the offset is 95.96 s and the PTS becomes 4.12 s.
    offset = decode_time - prediction.adjusted;
    LOG_STEP(kDebug,
             "%s, adjust PTS by calculated time: timebase_offset %s, adjusted_pts_by_frame_duration %s, "
             "delta_calculated %s, adjusted_pts_on_last_calculated %s",
             ID_TEXT(info_->GetId()), TIME_TEXT(offset), TIME_TEXT(prediction.adjusted), TIME_TEXT(prediction.elapsed),
             TIME_TEXT(state_.adjusted_at_base));
  } else if (state_.discontinuity) {
    continue_from_last("discontinuity");
  }
  if (std::exchange(state_.resync_pending, false)) continue_from_last("timebase ReSynced");
}

void TimeSupervisorStream::ApplyAnchor(int64_t original_pts) {
  const int64_t adjusted = state_.navigation_base_adjusted_pts;
  if (adjusted == kNoTime) return;
  // The original time is cleared by the first stamp that meets it, so an anchor that turns out too
  // far away is dropped and not kept for a later stamp.
  const int64_t original = std::exchange(state_.navigation_base_original_pts, kNoTime);
  if (original == kAnyTime) {
    base.timebase_offset = original_pts + adjusted;
    LOG_STEP(kDebug,
             "%s, Adjust timebase offset after navigation: timebase_offset %s = original_pts %s + "
             "navigation_base_adjusted_pts %s",
             ID_TEXT(info_->GetId()), TIME_TEXT(base.timebase_offset), TIME_TEXT(original_pts), TIME_TEXT(adjusted));
  } else if (Distance(original, original_pts) < kUnitsPerSecond) {
    // With 10 s pinned to 2 s, the offset is 8 s and a stamp of 10.4 s becomes 2.4 s.
    base.timebase_offset = original - adjusted;
    LOG_STEP(kDebug,
             "%s, Adjust timebase offset after navigation: timebase_offset %s = navigation_base_original_pts %s - "
             "navigation_base_adjusted_pts %s",
             ID_TEXT(info_->GetId()), TIME_TEXT(base.timebase_offset), TIME_TEXT(original), TIME_TEXT(adjusted));
  }
}

void TimeSupervisorStream::NewTimeBaseFrom(int64_t position) {
  // `kLastPosition` stands for none, so `min` needs no special case. A stream with gaps keeps its
  // usual threshold.
  if (state_.initialized && !has_gaps_) state_.new_time_base_at = std::min(state_.new_time_base_at, position);
}

void TimeSupervisorStream::OnGap(int64_t duration) {
  if (base.adjusted_pts == kNoTime) return;
  // Clearing the rest leaves the next stamp nothing to be compared with, so it continues from this
  // time whatever its value: 4 s and a gap of 10 s give 14 s. Gaps in a row add up.
  base = {.adjusted_pts = base.adjusted_pts + duration};
  state_.resync_pending = true;
  state_.accumulated_base = kNoTime;
}

void TimeSupervisorStream::SetSynchroBase(int64_t base_original_pts, int64_t base_adjusted_pts) {
  state_.navigation_base_original_pts = base_original_pts;
  state_.navigation_base_adjusted_pts = base_adjusted_pts;
  state_.navigation_sync = base_original_pts != kNoTime && base_adjusted_pts != kNoTime;
  if (state_.navigation_sync) {
    LOG_COMMON(kDebug, "%s, base_original_pts %s, base_adjusted_pts %s", ID_TEXT(info_->GetId()),
               TIME_TEXT(base_original_pts), TIME_TEXT(base_adjusted_pts));
  } else {
    LOG_COMMON(kDebug, "%s, synchro base set to invalid_time, no navigation sync", ID_TEXT(info_->GetId()));
  }
}

}  // namespace DMX
