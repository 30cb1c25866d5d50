// Puts one stream's time stamps on a continuous time line that starts at 0, across wraps, jumps and gaps.
#pragma once

#include <cstdint>

#include "demux/timing/stream_info.h"
#include "demux/timing/time_math.h"

namespace DMX {

/// Times are in 100 ns. An adjusted time is the stream's own time minus `timebase_offset`.
class TimeSupervisorStream {
 public:
  /// As an anchor's stream time: the anchor applies to whatever time stamp comes next.
  static constexpr int64_t kAnyTime = std::numeric_limits<int64_t>::min() + 1;

  /// The common supervisor moves these onto the time base of the programme.
  struct TimeBase {
    int64_t adjusted_pts = kNoTime;
    int64_t timebase_offset = kNoTime;
    int64_t prev_PTS = kNoTime;
    /// Of the last unit: how long before its PTS it is decoded (0 without a DTS).
    int64_t decode_delay = 0;

    /// The last unit's decode time. Units go in decode order, so this is what steps by the frame durations, also
    /// while the pictures are shown out of order.
    int64_t DecodeTime() const { return prev_PTS == kNoTime ? kNoTime : SaturatedSubtract(prev_PTS, decode_delay); }
    int64_t AdjustedDecodeTime() const {
      return adjusted_pts == kNoTime ? kNoTime : SaturatedSubtract(adjusted_pts, decode_delay);
    }
  };

  TimeSupervisorStream(IStreamInfo& info, int64_t jump_threshold, bool has_gaps, uint32_t log_context);

  /// `accumulated_pts` is the sum of the frame durations: missing if the stream has none, 0 before its first frame.
  /// The first time stamp takes `initial_offset` for the stream's `timebase_offset`, or its own value (so that it is
  /// adjusted to 0) when that is missing. `decode_delay` is the unit's PTS minus its DTS.
  ///
  /// A step of the decode time that the frame durations account for is no jump, however long one frame lasts: a
  /// still every 5 s steps by more than the jump threshold from each picture to the next.
  ///
  /// `position` is that of the unit in the input; the first unit from a new time base on (`NewTimeBaseFrom`) need not
  /// follow the last, and one that departs from where the stream would go on by more than `kNewTimeBaseTolerance` is
  /// a jump, whatever the threshold.
  int64_t ProcessTime(int64_t original_pts, int64_t accumulated_pts, int64_t initial_offset = kNoTime,
                      int64_t decode_delay = 0, int64_t position = kLastPosition);
  /// The programme's clock starts a new time base at `position` in the input, as a discontinuity_indicator in a packet
  /// of its PCR_PID says (ISO/IEC 13818-1, 2.4.3.5): the stream's next time stamp on a unit that begins there or later
  /// lies on that time base. Of several that come before that unit, the first counts.
  void NewTimeBaseFrom(int64_t position);
  /// No data arrived for this long; the next time stamp continues that much later.
  void OnGap(int64_t duration);
  /// Pins the next time stamp, if it lies within a second of `base_original_pts`, to the given time line.
  void SetSynchroBase(int64_t base_original_pts, int64_t base_adjusted_pts);
  void SetJumpThreshold(int64_t threshold) { jump_threshold_ = threshold; }
  /// The time line starts again with the next time stamp.
  void Reset();
  /// The time line goes on from where it was, and the stream's next unit is marked as a discontinuity.
  void ContinueAfterFlush();

  IStreamInfo* GetStreamInfo() const { return info_; }
  bool HasGaps() const { return has_gaps_; }
  /// The last time stamp was a jump.
  bool HasJumped() const { return state_.discontinuity; }
  bool IsNavigationSynced() const { return state_.navigation_sync; }
  bool HasTimeLine() const { return state_.initialized; }
  /// Its last time stamp lies on a time base that the programme's clock has left.
  bool AwaitsNewTimeBase() const { return state_.new_time_base_at != kLastPosition; }

  /// How far the first time stamp on a new time base may lie from where the stream would go on, and still be no jump:
  /// a muxer may mark a splice at which the time stamps run on.
  static constexpr int64_t kNewTimeBaseTolerance = kUnitsPerSecond / 2;
  static constexpr int64_t kLastPosition = std::numeric_limits<int64_t>::max();

  TimeBase base;
  /// Of the units that were held back before any went out: the first, the last and the earliest time stamp (which,
  /// with pictures out of order, can come after the first); cleared by `Reset`. The last two lie on the first's side
  /// of a wrap, so below 0 or above the range of 33 bits where they lie across it.
  int64_t first_held_pts = kNoTime;
  int64_t last_held_pts = kNoTime;
  int64_t earliest_held_pts = kNoTime;

 private:
  /// Where the frame durations say that the next decode time lies.
  struct Prediction {
    int64_t elapsed = 0;
    int64_t original = kNoTime;
    int64_t adjusted = kNoTime;
    /// The earliest that `original` can be. From a sum of 0, the frames that came with it may only now have been
    /// counted: the headers of a stream's first picture can fill more than the packet that starts it.
    int64_t earliest = kNoTime;
    /// The frames last at least the jump threshold. Such a prediction only confirms a step: were the durations wrong,
    /// placing a jump by them would move the time line by a wrong amount at every unit.
    bool long_step = false;
  };

  struct State {
    bool initialized = false;
    bool discontinuity = false;
    bool resync_pending = false;
    bool navigation_sync = false;
    int64_t accumulated_base = kNoTime;
    /// The decode time, original and adjusted, of the unit that brought `accumulated_base`.
    int64_t original_at_base = kNoTime;
    int64_t adjusted_at_base = kNoTime;
    int64_t navigation_base_original_pts = kNoTime;
    int64_t navigation_base_adjusted_pts = kNoTime;
    int64_t new_time_base_at = kLastPosition;  ///< The position in the input from which it holds.
  };

  Prediction Predict(int64_t accumulated_pts);
  /// Returns whether the decode time has wrapped; a jump that is no wrap sets the discontinuity.
  bool DetectWrapOrJump(int64_t original_pts, int64_t decode_time, int64_t threshold);
  void UpdateOffset(int64_t original_pts, int64_t decode_time, const Prediction& prediction, bool wrapped,
                    int64_t initial_offset, int64_t threshold);
  void ApplyAnchor(int64_t original_pts);

  IStreamInfo* info_;
  int64_t jump_threshold_;
  bool has_gaps_;
  uint32_t log_context_;
  State state_;
};

}  // namespace DMX
