// The generated clock: the system's time plus an offset that follows the stream, so that a graph which runs on it
// plays a live source exactly as fast as the source sends.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "demux/timing/clock_supervisor.h"
#include "demux/timing/system_clock.h"

namespace DMX::PUSH {

/// Times are in 100 ns. Any thread may call. The supervisor's lock is taken before the lock of the time told, and
/// reading the time takes only the second.
class TimeReferenceClock {
 public:
  TimeReferenceClock(SystemClock clock, uint32_t log_context)
      : clock_(std::move(clock)), log_context_(log_context), supervisor_(log_context) {}

  /// Moves in whole milliseconds.
  int64_t GetSystemTime() const;
  /// The system time steered by the stream, and never earlier than a time told before. From `Start` it stands still
  /// until it has locked to a stream and the steered time, the latency behind the stream, has reached it, or for 15 s
  /// while no stream time comes, after which it goes on with the system's time. When the
  /// steering falls behind later, the clock slows down until the steered time has caught up with it: by 1% while it
  /// still lies behind the stream itself, so that samples are on time, and to a tenth of its rate where it would run
  /// ahead of the stream.
  int64_t GetPrivateTime() const;

  void Start();
  void Reset();
  /// Forgets the streams and the correction, and keeps the start. Nothing here calls it: a user of the clock may, to
  /// steer it by new streams; `Reset` keeps them.
  void ResetStreams();

  /// How far the clock is to run behind the stream, in units of 30 ms.
  void SetLatency(int64_t latency);
  /// The value that `SetLatency` was given. Nothing here calls it: a user of the clock may read it back.
  int64_t GetLatency() const;

  /// Ignored before `Start`.
  void OnStreamTime(const StreamIdentifier& id, int64_t adjusted_pts, StreamCategory category) {
    OnStreamTime(id, adjusted_pts, category, GetSystemTime());
  }
  /// The same, at `now`: a system time read a moment ago, for several units at once.
  void OnStreamTime(const StreamIdentifier& id, int64_t adjusted_pts, StreamCategory category, int64_t now);
  /// The stream has ended: it is followed no more, until its next time.
  void RemoveStream(const StreamIdentifier& id);

  /// How far the last time stamp lay ahead of the clock; 0 until the clock follows a stream.
  int64_t GetClockTimeDelta() const;
  /// What the steering adds to the system time; 0 until the clock follows a stream.
  int64_t GetCorrection() const {
    const int64_t offset = time_correction_offset_;
    return offset == kNoTime ? 0 : offset;
  }
  int64_t GetStreamTimeDelta() const;

 private:
  const SystemClock clock_;
  const uint32_t log_context_;

  std::atomic<int64_t> target_ = 0;  ///< The supervisor's, in 100 ns; written under its lock.
  mutable std::mutex told_mutex_;
  mutable int64_t last_told_ = kNoTime;            ///< The last time that `GetPrivateTime` returned.
  mutable int64_t system_time_at_told_ = kNoTime;  ///< The system time then.
  /// From `Start` until the clock has locked to a stream and the steered time has reached the time told, the clock
  /// stands still.
  mutable bool holding_ = false;
  int64_t system_time_at_hold_ = kNoTime;  ///< The system time at `Start`.

  mutable std::mutex mutex_;
  TimeSupervisorClock supervisor_;
  int64_t last_stream_time_ = kNoTime;
  // Written under the lock.
  std::atomic<int64_t> system_time_at_start_ = kNoTime;
  std::atomic<int64_t> time_correction_offset_ = kNoTime;
};

}  // namespace DMX::PUSH
