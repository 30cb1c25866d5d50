// Gives all streams of a programme one continuous time line, so that audio and video stay together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "demux/timing/stream_supervisor.h"

namespace DMX {

/// Times are in 100 ns. Any thread may call; the lock is a leaf, taken once per time stamp and not per packet.
class TimeSupervisorCommon {
 public:
  static constexpr uint32_t kAnyProgram = StreamIdentifier::kUndefinedProgram;
  /// The time lines kept for streams still to come: room for every kind of some hundreds of programmes whose streams
  /// all move at once, while a flood of programme numbers that each lose their streams holds no more.
  static constexpr size_t kMostLeftLines = 1024;

  enum class NavigationMode : uint32_t { kOff = 0, kOn = 1 };

  TimeSupervisorCommon(bool gap_handling, uint32_t log_context)
      : log_context_(log_context), gap_handling_(gap_handling) {}

  /// `info` must live until `Clear` or `RemoveStream`.
  void AddStream(IStreamInfo& info);
  /// The stream is fed no more, and no time stamp looks at it again; `AddStream` or its next time stamp brings it back
  /// with a fresh time line, which joins the programme's. Its own time line stays for the stream of its programme and
  /// kind that starts next, so that a programme whose every stream moves goes on where it was.
  void RemoveStream(const IStreamInfo& info);
  /// The streams held, which are those that may still have time stamps.
  size_t GetStreamCount() const;
  /// The time lines that departed streams left and no stream has taken up yet; at most `kMostLeftLines`.
  size_t GetLeftLineCount() const;
  /// The adjusted time; missing for a stream with gaps whose programme has no audio or video time stamp within the
  /// jump threshold of its time stamp, nor, before the programme's first unit, such a held time. A programme's time
  /// line starts at the earliest of the time stamps that the first unit out and the units held before it showed; a
  /// stream that starts later joins it at its own time stamp. Streams are compared by their decode times, which a
  /// multiplex keeps together (`decode_delay` is the unit's PTS minus its DTS). `position` is the unit's in the input.
  int64_t ProcessTime(int64_t original_pts, int64_t accumulated_pts, IStreamInfo& info, int64_t now,
                      int64_t decode_delay = 0, int64_t position = TimeSupervisorStream::kLastPosition);
  /// The programme's clock starts a new time base at `position` in the input (ISO/IEC 13818-1, 2.4.3.5): each of its
  /// streams goes on across the step that its next time stamp makes there, if it departs by more than a little from
  /// where the stream would go on, and lends no other stream its time base until then.
  void NewTimeBase(uint32_t program_number, int64_t position);
  /// A unit that is held back before any goes out, so that the first can be placed by the streams that come with it.
  void NoteHeldTime(int64_t original_pts, IStreamInfo& info);
  /// There is a stream that gets a time line of its own.
  bool HasMediaStreams() const;
  /// Every such stream has shown a held time, or one of them a second of its time line: a stream that starts
  /// earlier would have come by then.
  bool HasSeenStartsOfProgrammes() const;

  /// Both are those of the programme's first video stream, or of the last that left it, or missing.
  int64_t GetAdjustedTime(uint32_t program_number) const;
  int64_t GetTimebaseOffset(uint16_t program_number) const;

  void SetSystemTime(int64_t now);
  /// Forgets the streams.
  void Clear();
  /// Keeps the streams; their times start at 0 again.
  void ResetTime();
  /// Keeps the streams and their time lines, which go on from where they were; each stream's next unit is marked as a
  /// discontinuity.
  void Flush();

  /// Whether a pause in the input of at least the jump threshold is added to the time line, as a live source needs.
  void SetGapHandling(bool on);
  void SetJumpThreshold(int64_t threshold);
  void SetOverwriteTeletextPts(bool on);
  /// While it is on, only a stream with an anchor can lend its time base to the others. Nothing here calls it: the
  /// dispatcher leaves it off, as it starts, and a user of the supervisor that anchors its streams may turn it on.
  void SetNavigationMode(NavigationMode mode);
  /// 0, or 1 when there is no such stream.
  uint32_t SetSynchroBase(const StreamIdentifier& id, int64_t base_original, int64_t base_adjusted);

 private:
  TimeSupervisorStream& FindOrAdd(IStreamInfo& info);
  void HandleSystemTime(int64_t now);
  void ProcessTimeForStreamWithGaps(TimeSupervisorStream& stream, int64_t original_pts);
  /// Where the units held back before any went out start the programme's time line, for a time stamp that comes
  /// before its first audio or video unit; missing once one of those has a time line, or without held times near it.
  int64_t HeldOrigin(uint32_t program_number, int64_t original_pts) const;
  /// The time line that a stream of the programme and kind left, or null.
  const TimeSupervisorStream::TimeBase* FindLeftLine(uint32_t program_number, StreamCategory category) const;
  /// The offset with which a stream that has no time line yet starts one.
  int64_t InitialOffset(const TimeSupervisorStream& stream, int64_t original_pts, int64_t decode_delay) const;
  /// 0 when the programme has streams to align but none can lend its time base, else 1.
  uint32_t SynchronizeTimes(uint32_t program_number);
  /// Among `candidates_`, the stream whose time base the others take; `present` is the programme's `PresentTime`.
  const TimeSupervisorStream* ChooseSynchroStream(int64_t present) const;
  /// The latest adjusted time that a stream of another programme has reached, also one that has left, or missing.
  int64_t RunningTime(uint32_t program_number) const;
  /// The latest adjusted decode time of the programme's streams that have a time line, or missing.
  int64_t PresentTime(uint32_t program_number) const;
  /// Whether the stream's last decode time lies within the jump threshold of the programme's present time. One that
  /// lies further behind has stopped, as a stream that leaves the PMT does, or its units have not come for that long:
  /// its last time stamp no longer shows where the programme's lie, since a time stamp runs at most about a second
  /// ahead of the programme's clock (ISO/IEC 13818-1, 2.7.4). A damaged time stamp that lands near it must not be taken
  /// for one on the line.
  bool IsCurrent(const TimeSupervisorStream::TimeBase& base, int64_t present) const;
  /// Gives a teletext stream the times of `source`, if that is switched on.
  bool OverwriteIfTeletext(TimeSupervisorStream& stream, const TimeSupervisorStream::TimeBase& source) const;

  const uint32_t log_context_;
  mutable std::mutex mutex_;
  std::vector<TimeSupervisorStream> streams_;
  std::vector<TimeSupervisorStream*> candidates_;  ///< Those of the programme being aligned; keeps its memory.
  /// Another programme's present time as a stream left: how far that one has gone on when a stream of the programme
  /// that left comes back is how long it has been away.
  struct Witness {
    uint32_t program_number = 0;
    int64_t present = kNoTime;
  };
  struct LeftLine {
    TimeSupervisorStream::TimeBase base;
    uint64_t order = 0;  ///< of leaving: the line left first goes first
    Witness witness;
  };
  /// The offset with which a stream whose time stamps lie beyond a jump from the line that its programme left starts
  /// one, as the programme comes back: the line goes on by as long as another programme has gone on meanwhile, exactly
  /// where the stream's own time stamps have gone on by about as long. Missing without such a programme.
  int64_t ReturnOffset(const LeftLine& left, int64_t original_pts, int64_t decode_delay) const;
  /// The offset with which a stream that has a line starts it anew, where its time stamps have stopped for longer than
  /// a jump while other programmes' went on, and its next lies beyond a jump from its last, as a host's map of a
  /// programme that left the multiplex for a while has them: as `ReturnOffset` for a line that was left. Missing for
  /// any other time stamp.
  int64_t ResumeOffset(const TimeSupervisorStream& stream, int64_t original_pts, int64_t decode_delay) const;
  /// By programme and kind, the time line of the last stream that left, until a stream of that programme and kind
  /// starts one; no time stamp of a stream that goes on looks here. At most one for each kind of each programme, and
  /// at most `kMostLeftLines`.
  std::map<std::pair<uint32_t, StreamCategory>, LeftLine> left_lines_;
  uint64_t lines_left_ = 0;
  int64_t last_system_time_ = kNoTime;
  int64_t jump_threshold_ = 3 * kUnitsPerSecond;
  NavigationMode navigation_mode_ = NavigationMode::kOff;
  bool gap_handling_;
  bool overwrite_teletext_pts_ = false;
};

}  // namespace DMX
