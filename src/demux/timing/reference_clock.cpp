#include "demux/timing/reference_clock.h"

#include <algorithm>

#include "demux/log.h"

namespace DMX::PUSH {
namespace {

/// About 14,600 years: farther than any time line runs, and near enough to the clock that no sum of such times, the
/// offset and the system time overflows.
constexpr int64_t kFollowableTime = int64_t{1} << 62;

/// The clock runs slower than the system by this part while the steered time lies behind the time told, as the
/// supervisor slews: a renderer's playback slows down too little to hear.
constexpr int64_t kSlewDivisor = 100;
/// Where the time told would lie ahead of the stream itself, so that samples came late, it runs this many times
/// slower than the system.
constexpr int64_t kCatchUpSlowdown = 10;
/// The longest that the clock stands still after a start while no unit with a time has come. The hold is for a
/// source that sends its first bytes some seconds after the graph runs, and for detection, which waits for a
/// missing PMT until another table has come 11 times (the PAT and PMTs repeat at least every 0.5 s, ETSI TR 101
/// 290, 1.3 and 1.5): some 5 s each. Where no output carries times (raw packets, sections, streams that have no time
/// line of their own), no lock comes, and the graph's sleepers must wake all the same.
constexpr int64_t kLongestHold = 15 * kUnitsPerSecond;

}  // namespace

int64_t TimeReferenceClock::GetSystemTime() const {
  return clock_() / std::chrono::milliseconds(1) * (kUnitsPerSecond / 1000);
}

int64_t TimeReferenceClock::GetPrivateTime() const {
  const int64_t now = GetSystemTime();
  const int64_t offset = time_correction_offset_;
  const int64_t steered = offset == kNoTime ? now : SaturatedAdd(now, offset);

  // A reference clock that ran back would wake its sleepers out of order and make samples seem early that were
  // late; the steering moves it back at once when the stream falls behind, when the clock locks to a stream and when
  // streaming starts again, so those steps are taken by slowing down.
  std::scoped_lock lock(told_mutex_);
  int64_t told = steered;
  if (holding_) {
    // From a start until the steered time has reached the time told: before the clock follows a stream, stream time
    // must not pass while no sample can come, and its first lock sets it back by the latency at once.
    told = last_told_;
    if (offset != kNoTime && steered >= last_told_) {
      holding_ = false;
      told = steered;
    } else if (offset == kNoTime && now - system_time_at_hold_ >= kLongestHold) {
      // No unit has been timed on the clock, so none comes late when it goes on with the system's time.
      holding_ = false;
      told = std::max(steered, last_told_);
      LOG_PUSH(kDebug, "No stream time after %s, the clock follows the system", TIME_TEXT(kLongestHold));
    }
  } else if (last_told_ != kNoTime) {
    const int64_t passed = std::max<int64_t>(now - system_time_at_told_, 0);
    const int64_t ahead = SaturatedSubtract(SaturatedAdd(last_told_, passed), steered);
    const int64_t slowed = ahead > target_ ? passed / kCatchUpSlowdown : passed - passed / kSlewDivisor;
    told = std::max(steered, SaturatedAdd(last_told_, slowed));
  }
  last_told_ = told;
  system_time_at_told_ = now;

  if (offset == kNoTime) {
    LOG_PUSH(kVerbose, "current_time %s, correction time is invalid", TIME_TEXT(told));
    return told;
  }
  const int64_t start = system_time_at_start_;
  LOG_PUSH(kVerbose, "corrected current_time %s, correction time %s, corrected current_time - system_time_at_start %s",
           TIME_TEXT(told), TIME_TEXT(offset), TIME_TEXT(start == kNoTime ? kNoTime : SaturatedSubtract(told, start)));
  return told;
}

void TimeReferenceClock::Start() {
  std::scoped_lock lock(mutex_);
  system_time_at_start_ = GetPrivateTime();
  time_correction_offset_ = kNoTime;
  // The time lines start again, and a stream's last time from before would choose the stream to follow.
  supervisor_.Clear();
  {
    std::scoped_lock told_lock(told_mutex_);
    holding_ = true;
    system_time_at_hold_ = GetSystemTime();
  }
  LOG_PUSH(kVerbose, "system_time_at_start %s", TIME_TEXT(system_time_at_start_));
}

void TimeReferenceClock::Reset() {
  std::scoped_lock lock(mutex_);
  time_correction_offset_ = kNoTime;
  system_time_at_start_ = kNoTime;
  supervisor_.ResetAdjustTime();
  std::scoped_lock told_lock(told_mutex_);
  holding_ = false;
}

void TimeReferenceClock::ResetStreams() {
  std::scoped_lock lock(mutex_);
  supervisor_.Clear();
  time_correction_offset_ = kNoTime;
}

void TimeReferenceClock::SetLatency(int64_t latency) {
  std::scoped_lock lock(mutex_);
  supervisor_.SetLatency(latency);
  target_ = supervisor_.GetTarget();
}

int64_t TimeReferenceClock::GetLatency() const {
  std::scoped_lock lock(mutex_);
  return supervisor_.GetLatency();
}

void TimeReferenceClock::OnStreamTime(const StreamIdentifier& id, int64_t adjusted_pts, StreamCategory category,
                                      int64_t now) {
  std::scoped_lock lock(mutex_);
  if (system_time_at_start_ == kNoTime || adjusted_pts == kNoTime) return;
  // Only a sync layer's composition time, passed on unadjusted, can lie that far out.
  if (Distance(adjusted_pts, 0) >= kFollowableTime) return;
  int64_t offset = time_correction_offset_;
  supervisor_.ProcessStreamTime(adjusted_pts, id, now - system_time_at_start_, now, offset, category);
  time_correction_offset_ = offset;
  last_stream_time_ = adjusted_pts;
}

void TimeReferenceClock::RemoveStream(const StreamIdentifier& id) {
  std::scoped_lock lock(mutex_);
  supervisor_.RemoveStream(id);
}

int64_t TimeReferenceClock::GetClockTimeDelta() const {
  std::scoped_lock lock(mutex_);
  if (time_correction_offset_ == kNoTime) return 0;
  return SaturatedSubtract(last_stream_time_,
                           SaturatedAdd(GetSystemTime() - system_time_at_start_, time_correction_offset_));
}

int64_t TimeReferenceClock::GetStreamTimeDelta() const {
  std::scoped_lock lock(mutex_);
  return supervisor_.GetStreamTimeDelta();
}

}  // namespace DMX::PUSH
