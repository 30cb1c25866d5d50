// Steers the generated clock so that it runs a set distance behind the time stamps of one stream.
#pragma once

#include <cstdint>
#include <map>

#include "demux/timing/stream_info.h"
#include "demux/timing/time_math.h"

namespace DMX::PUSH {

/// Times are in 100 ns. `TimeReferenceClock` holds its lock around every call.
class TimeSupervisorClock {
 public:
  explicit TimeSupervisorClock(uint32_t log_context) : log_context_(log_context) {}

  /// Notes a stream's time and, for the synchro stream, corrects `time_correction_offset`: at once when the stream
  /// has fallen behind the clock, else by at most 1% of the time passed. Returns whether it is the synchro stream.
  /// `elapsed` is the system time since the start.
  bool ProcessStreamTime(int64_t adjusted_pts, const StreamIdentifier& id, int64_t elapsed, int64_t now,
                         int64_t& time_correction_offset, StreamCategory category);
  StreamIdentifier ChooseSynchroStream() const;
  void RemoveStream(const StreamIdentifier& id) { streams_.erase(id); }
  /// From the earliest to the latest of the streams' last times.
  int64_t GetStreamTimeDelta() const;

  /// In units of 30 ms.
  void SetLatency(int64_t latency);
  int64_t GetLatency() const { return latency_; }
  /// How far the clock is to run behind the synchro stream, in 100 ns.
  int64_t GetTarget() const { return target_; }
  void ResetAdjustTime() { last_adjustment_ = kNoTime; }
  void Clear();

 private:
  struct Stream {
    int64_t last_time;
    StreamCategory category;
  };

  /// The identifiers' own order holds only within one kind, and the records outlast a change of input.
  struct KindThenId {
    bool operator()(const StreamIdentifier& a, const StreamIdentifier& b) const {
      return a.is_ts == b.is_ts ? a < b : b.is_ts;
    }
  };

  int64_t SlewStep(int64_t delta, int64_t target, int64_t since_adjustment) const;

  const uint32_t log_context_;
  std::map<StreamIdentifier, Stream, KindThenId> streams_;
  int64_t last_adjustment_ = kNoTime;
  int64_t latency_ = 0;
  /// Of the latency, worked out as it is set rather than for each time stamp: a stream of one audio frame to a PES
  /// packet asks for it tens of times a second.
  int64_t target_ = 0;
};

}  // namespace DMX::PUSH
