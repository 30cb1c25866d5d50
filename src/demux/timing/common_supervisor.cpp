#include "demux/timing/common_supervisor.h"

#include <algorithm>
#include <string>
#include <utility>

#include "demux/log.h"

namespace DMX {
namespace {

const StreamIdentifier& IdOf(const TimeSupervisorStream& stream) { return stream.GetStreamInfo()->GetId(); }
StreamCategory CategoryOf(const TimeSupervisorStream& stream) { return stream.GetStreamInfo()->GetTag(); }
/// Of a stream that goes on, or, without one, of the stream that left.
std::string OwnerText(const StreamIdentifier* id) { return id ? id->ToString() : "the stream that left"; }

/// The earliest of the time stamps that the units held back before any went out showed, among the streams that
/// `includes` takes: on the side of a wrap where `near` lies and not beyond a jump from it, or missing.
template <typename Includes>
int64_t EarliestHeldPts(const std::vector<TimeSupervisorStream>& streams, int64_t near, int64_t jump_threshold,
                        const Includes& includes) {
  int64_t earliest = kNoTime;
  for (const TimeSupervisorStream& stream : streams) {
    if (stream.earliest_held_pts == kNoTime || !includes(stream)) continue;
    const int64_t wrap = WrapCorrection(stream.earliest_held_pts, near, kPtsRange);
    const int64_t held = SaturatedAdd(stream.earliest_held_pts, wrap);
    if (Distance(held, near) <= jump_threshold && (earliest == kNoTime || held < earliest)) earliest = held;
  }
  return earliest;
}

}  // namespace

int64_t TimeSupervisorCommon::PresentTime(uint32_t program_number) const {
  int64_t present = kNoTime;
  for (const TimeSupervisorStream& stream : streams_) {
    const TimeSupervisorStream::TimeBase& base = stream.base;
    if (IdOf(stream).program_number != program_number || stream.HasGaps() || base.timebase_offset == kNoTime) continue;
    if (present == kNoTime || base.AdjustedDecodeTime() > present) present = base.AdjustedDecodeTime();
  }
  return present;
}

bool TimeSupervisorCommon::IsCurrent(const TimeSupervisorStream::TimeBase& base, int64_t present) const {
  // By its PTS, which lies at or after its decode time: a DTS that a bit error moved does not set it back.
  return present == kNoTime || base.adjusted_pts == kNoTime ||
         SaturatedSubtract(present, base.adjusted_pts) <= jump_threshold_;
}

void TimeSupervisorCommon::AddStream(IStreamInfo& info) {
  std::scoped_lock lock(mutex_);
  FindOrAdd(info);
}

void TimeSupervisorCommon::RemoveStream(const IStreamInfo& info) {
  std::scoped_lock lock(mutex_);
  const auto found = std::ranges::find(streams_, &info, &TimeSupervisorStream::GetStreamInfo);
  if (found == streams_.end()) return;
  if (!found->HasGaps() && found->base.timebase_offset != kNoTime) {
    const uint32_t program_number = IdOf(*found).program_number;
    Witness witness;
    for (const TimeSupervisorStream& other : streams_) {
      if (IdOf(other).program_number == program_number || other.HasGaps() || !other.HasTimeLine()) continue;
      witness = {IdOf(other).program_number, PresentTime(IdOf(other).program_number)};
      break;
    }
    left_lines_.insert_or_assign({program_number, CategoryOf(*found)}, LeftLine{found->base, ++lines_left_, witness});
    if (left_lines_.size() > kMostLeftLines) {
      left_lines_.erase(
          std::ranges::min_element(left_lines_, {}, [](const auto& entry) { return entry.second.order; }));
    }
  }
  streams_.erase(found);
  candidates_.clear();  // which may point into the streams
}

size_t TimeSupervisorCommon::GetStreamCount() const {
  std::scoped_lock lock(mutex_);
  return streams_.size();
}

size_t TimeSupervisorCommon::GetLeftLineCount() const {
  std::scoped_lock lock(mutex_);
  return left_lines_.size();
}

const TimeSupervisorStream::TimeBase* TimeSupervisorCommon::FindLeftLine(uint32_t program_number,
                                                                         StreamCategory category) const {
  const auto found = left_lines_.find({program_number, category});
  return found == left_lines_.end() ? nullptr : &found->second.base;
}

TimeSupervisorStream& TimeSupervisorCommon::FindOrAdd(IStreamInfo& info) {
  const auto found = std::ranges::find(streams_, &info, &TimeSupervisorStream::GetStreamInfo);
  if (found != streams_.end()) return *found;
  return streams_.emplace_back(info, jump_threshold_, !info.IsMediaStream(), log_context_);
}

int64_t TimeSupervisorCommon::ProcessTime(int64_t original_pts, int64_t accumulated_pts, IStreamInfo& info, int64_t now,
                                          int64_t decode_delay, int64_t position) {
  if (original_pts == kNoTime) return kNoTime;
  std::scoped_lock lock(mutex_);
  TimeSupervisorStream& stream = FindOrAdd(info);
  if (gap_handling_) HandleSystemTime(now);
  if (stream.HasGaps()) {
    ProcessTimeForStreamWithGaps(stream, original_pts);
  } else {
    const bool starts = !stream.HasTimeLine();
    int64_t initial_offset = starts ? InitialOffset(stream, original_pts, decode_delay) : kNoTime;
    if (const int64_t resumed = starts ? kNoTime : ResumeOffset(stream, original_pts, decode_delay);
        resumed != kNoTime) {
      stream.Reset();
      initial_offset = resumed;
      info.Resume();
    }
    stream.ProcessTime(original_pts, accumulated_pts, initial_offset, decode_delay, position);
    // It carries on the line that one of its kind left, if any.
    if (starts && !left_lines_.empty()) left_lines_.erase({info.GetId().program_number, info.GetTag()});
    SynchronizeTimes(info.GetId().program_number);
  }
  return stream.base.adjusted_pts;
}

void TimeSupervisorCommon::NewTimeBase(uint32_t program_number, int64_t position) {
  std::scoped_lock lock(mutex_);
  for (TimeSupervisorStream& stream : streams_) {
    if (IdOf(stream).program_number == program_number) stream.NewTimeBaseFrom(position);
  }
}

void TimeSupervisorCommon::NoteHeldTime(int64_t original_pts, IStreamInfo& info) {
  if (original_pts == kNoTime) return;
  std::scoped_lock lock(mutex_);
  TimeSupervisorStream& stream = FindOrAdd(info);
  if (stream.first_held_pts == kNoTime) stream.first_held_pts = stream.earliest_held_pts = original_pts;
  // On the side of the wrap where the first lies, so that the earliest may lie below 0 or the last above the range.
  const int64_t held = SaturatedAdd(original_pts, WrapCorrection(original_pts, stream.first_held_pts, kPtsRange));
  stream.last_held_pts = held;
  // Pictures out of order show earlier times than the first; a time beyond a jump is no start.
  if (held < stream.earliest_held_pts && Distance(held, stream.first_held_pts) <= jump_threshold_) {
    stream.earliest_held_pts = held;
  }
}

bool TimeSupervisorCommon::HasMediaStreams() const {
  std::scoped_lock lock(mutex_);
  return std::ranges::any_of(streams_, [](const TimeSupervisorStream& stream) { return !stream.HasGaps(); });
}

bool TimeSupervisorCommon::HasSeenStartsOfProgrammes() const {
  std::scoped_lock lock(mutex_);
  bool all_shown = true;
  for (const TimeSupervisorStream& stream : streams_) {
    if (stream.HasGaps()) continue;
    if (stream.first_held_pts == kNoTime) {
      all_shown = false;
    } else if (Distance(stream.last_held_pts, stream.first_held_pts) >= kUnitsPerSecond) {
      return true;
    }
  }
  return all_shown;
}

int64_t TimeSupervisorCommon::InitialOffset(const TimeSupervisorStream& stream, int64_t original_pts,
                                            int64_t decode_delay) const {
  const uint32_t program_number = IdOf(stream).program_number;
  const auto in_programme = [&](const TimeSupervisorStream& other) {
    return &other != &stream && !other.HasGaps() && IdOf(other).program_number == program_number;
  };
  // Audio and video lead the others. Among the others, as when the streams are aligned, the first registered leads:
  // a stream of sections or packets has time stamps of its own making.
  const bool is_media = CategoryOf(stream) != StreamCategory::kOther;
  const auto may_lead = [&](const TimeSupervisorStream& other) {
    if (CategoryOf(other) != StreamCategory::kOther) return true;
    return !is_media && &other < &stream;
  };

  // A programme that has a time line keeps it: the stream joins it where its time stamps lie on it. A step in audio
  // is the easiest to notice, so its time line is the one to follow. Time stamps that lie too far from all the
  // others' start at the programme's present time, and so do those that lie near only a stream that has stopped.
  // The line that a stream of the programme left counts as that of one registered before all that go on.
  const int64_t present = PresentTime(program_number);
  const TimeSupervisorStream::TimeBase* latest = nullptr;
  const StreamIdentifier* latest_id = nullptr;
  // Null for the line that a stream left. The messages are logged here, under this function.
  const StreamIdentifier* joined_id = nullptr;
  int64_t joined = kNoTime;
  const auto joins = [&](const TimeSupervisorStream::TimeBase& other, const StreamIdentifier* id) {
    if (other.timebase_offset == kNoTime || !IsCurrent(other, present)) return false;
    // By decode time, as the multiplex interleaves the streams, or by PTS where one of the two DTS is spoilt.
    const int64_t decode_time = SaturatedSubtract(original_pts, decode_delay);
    for (const auto& [time, others] : {std::pair{decode_time, other.DecodeTime()}, {original_pts, other.prev_PTS}}) {
      const int64_t wrap = WrapCorrection(time, others, kPtsRange);
      if (Distance(SaturatedAdd(time, wrap), others) <= jump_threshold_) {
        joined = other.timebase_offset - wrap;
        joined_id = id;
        return true;
      }
    }
    if (!latest || other.adjusted_pts > latest->adjusted_pts) {
      latest = &other;
      latest_id = id;
    }
    return false;
  };
  bool found = false;
  const LeftLine* latest_left = nullptr;
  for (const StreamCategory category : kSynchroPreference) {
    const auto left_line = left_lines_.find({program_number, category});
    const TimeSupervisorStream::TimeBase* left = left_line == left_lines_.end() ? nullptr : &left_line->second.base;
    const TimeSupervisorStream::TimeBase* before = latest;
    found = left && (category != StreamCategory::kOther || !is_media) && joins(*left, nullptr);
    if (latest != before) latest_left = &left_line->second;
    for (auto other = streams_.begin(); !found && other != streams_.end(); ++other) {
      found = in_programme(*other) && CategoryOf(*other) == category && may_lead(*other) &&
              joins(other->base, &IdOf(*other));
    }
    if (found) break;
  }
  if (found) {
    LOG_COMMON(kDebug, "%s joins the time line of %s at timebase_offset %s", ID_TEXT(IdOf(stream)),
               OwnerText(joined_id).c_str(), TIME_TEXT(joined));
    return joined;
  }
  if (latest && !latest_id && latest_left) {
    if (const int64_t offset = ReturnOffset(*latest_left, original_pts, decode_delay); offset != kNoTime) {
      LOG_COMMON(kDebug, "%s goes on with the time line that its programme left, at timebase_offset %s",
                 ID_TEXT(IdOf(stream)), TIME_TEXT(offset));
      return offset;
    }
  }
  if (latest) {
    int64_t present_time = latest->adjusted_pts;
    // A programme that all its streams left comes back after the others have gone on without it, as a host that
    // changes channel comes back to it: its line goes on at their present time, which its own last lies behind.
    if (const int64_t running = latest_id ? kNoTime : RunningTime(program_number);
        running != kNoTime && running > present_time) {
      present_time = running;
    }
    LOG_COMMON(kDebug, "%s joins the time line of %s at its present time %s", ID_TEXT(IdOf(stream)),
               OwnerText(latest_id).c_str(), TIME_TEXT(present_time));
    return original_pts - present_time;
  }

  // The programme's first unit: its time line starts at the earliest time stamp among those that the units held
  // back before it showed, so that audio and video lie apart from the first unit on as the source has them.
  const int64_t held = EarliestHeldPts(streams_, original_pts, jump_threshold_, [&](const TimeSupervisorStream& other) {
    return &other == &stream || (in_programme(other) && may_lead(other));
  });
  if (held != kNoTime) return std::min(held, original_pts);
  // Nothing held places it: the programme comes while the others' lines run, as one that a host maps while the graph
  // runs (a change of channel). Its line starts at their present time, as a line that started at 0 would put its units
  // that long in the past.
  const int64_t running = RunningTime(program_number);
  if (running == kNoTime) return original_pts;
  LOG_COMMON(kDebug, "%s starts the time line of its programme at the present time %s of the others",
             ID_TEXT(IdOf(stream)), TIME_TEXT(running));
  return SaturatedSubtract(original_pts, running);
}

int64_t TimeSupervisorCommon::RunningTime(uint32_t program_number) const {
  int64_t running = kNoTime;
  const auto later = [&running](int64_t time) {
    if (time != kNoTime && (running == kNoTime || time > running)) running = time;
  };
  for (const TimeSupervisorStream& stream : streams_) {
    if (IdOf(stream).program_number != program_number && !stream.HasGaps()) later(stream.base.adjusted_pts);
  }
  // A host that changes channel may let go of every stream of the programme that it leaves before it maps the next.
  for (const auto& [key, left] : left_lines_) {
    if (key.first != program_number && key.second != StreamCategory::kOther) later(left.base.adjusted_pts);
  }
  return running;
}

int64_t TimeSupervisorCommon::ResumeOffset(const TimeSupervisorStream& stream, int64_t original_pts,
                                           int64_t decode_delay) const {
  const TimeSupervisorStream::TimeBase& base = stream.base;
  const int64_t last = base.AdjustedDecodeTime();
  if (last == kNoTime || base.DecodeTime() == kNoTime) return kNoTime;
  const int64_t decode_time = SaturatedSubtract(original_pts, decode_delay);
  const int64_t wrap = WrapCorrection(decode_time, base.DecodeTime(), kPtsRange);
  const int64_t step = SaturatedSubtract(SaturatedAdd(decode_time, wrap), base.DecodeTime());
  // Time stamps that go on from where they stopped, as a source that paused gives them, go on so. Nearly every time
  // stamp ends here, before the other programmes' streams are looked at.
  if (Distance(step, 0) <= jump_threshold_) return kNoTime;
  const int64_t running = RunningTime(IdOf(stream).program_number);
  if (running == kNoTime) return kNoTime;
  const int64_t away = SaturatedSubtract(running, last);
  if (away <= jump_threshold_) return kNoTime;
  LOG_COMMON(kDebug, "%s goes on after %s without time stamps, while other programmes went on", ID_TEXT(IdOf(stream)),
             TIME_TEXT(away));
  // Its clock went on meanwhile as theirs did, as where the multiplex only left its programme out.
  if (Distance(step, away) <= jump_threshold_) return base.timebase_offset - wrap;
  return SaturatedSubtract(decode_time, running);
}

int64_t TimeSupervisorCommon::ReturnOffset(const LeftLine& left, int64_t original_pts, int64_t decode_delay) const {
  const int64_t then = left.witness.present;
  const int64_t now = then == kNoTime ? kNoTime : PresentTime(left.witness.program_number);
  if (now == kNoTime || left.base.DecodeTime() == kNoTime) return kNoTime;
  const int64_t away = SaturatedSubtract(now, then);
  const int64_t decode_time = SaturatedSubtract(original_pts, decode_delay);
  const int64_t wrap = WrapCorrection(decode_time, left.base.DecodeTime(), kPtsRange);
  // The programme's clock has gone on while it was away, as its PCR does where the multiplex only left it out.
  if (Distance(SaturatedSubtract(SaturatedAdd(decode_time, wrap), left.base.DecodeTime()), away) <= jump_threshold_) {
    return left.base.timebase_offset - wrap;
  }
  return SaturatedSubtract(decode_time, SaturatedAdd(left.base.AdjustedDecodeTime(), away));
}

void TimeSupervisorCommon::HandleSystemTime(int64_t now) {
  const int64_t previous = std::exchange(last_system_time_, now);
  if (previous == kNoTime || now - previous < jump_threshold_) return;
  for (TimeSupervisorStream& stream : streams_) stream.OnGap(now - previous);
  // As a stream's, a line that was left loses its time base; none of its time stamps will come to find it again.
  left_lines_.clear();
  LOG_COMMON(kVerbose, "gap duration %s", TIME_TEXT(now - previous));
}

void TimeSupervisorCommon::ProcessTimeForStreamWithGaps(TimeSupervisorStream& stream, int64_t original_pts) {
  const uint32_t program_number = IdOf(stream).program_number;
  // A time stamp is placed only near the programme's audio or video: a teletext or subtitle PTS may lie hours from
  // them, and their line would put it that long before the programme began.
  const auto near = [&](const TimeSupervisorStream::TimeBase& base) {
    if (base.prev_PTS == kNoTime) return false;
    const int64_t wrap = WrapCorrection(original_pts, base.prev_PTS, kPtsRange);
    return Distance(SaturatedAdd(original_pts, wrap), base.prev_PTS) <= jump_threshold_;
  };
  bool lined = false;  // whether the programme's audio or video have a line
  const TimeSupervisorStream::TimeBase* reference = nullptr;
  const auto consider = [&](const TimeSupervisorStream::TimeBase& base) {
    lined = true;
    if (!reference && near(base)) reference = &base;
  };
  for (const TimeSupervisorStream& other : streams_) {
    if (IdOf(other).program_number == program_number && other.base.timebase_offset != kNoTime &&
        CategoryOf(other) != StreamCategory::kOther) {
      consider(other.base);
    }
  }
  // Between a move of all of the programme's audio and video and the first time stamp behind it.
  const bool streams_lined = lined;
  for (const StreamCategory category : {StreamCategory::kVideo, StreamCategory::kAudio}) {
    if (streams_lined || reference || left_lines_.empty()) break;
    if (const TimeSupervisorStream::TimeBase* left = FindLeftLine(program_number, category)) consider(*left);
  }
  int64_t offset = kNoTime;
  const char* source = "held";
  if (reference) {
    const int64_t wrap = WrapCorrection(original_pts, reference->prev_PTS, kPtsRange);
    offset = reference->timebase_offset - wrap;
    source = wrap ? "unwrapped" : "sync_stream";
  } else if (!lined) {
    // Ahead of the programme's first audio or video unit, its line starts where the units held before any went out
    // put it: at the earliest of their time stamps.
    offset = HeldOrigin(program_number, original_pts);
  }
  if (offset == kNoTime) {
    stream.base.adjusted_pts = kNoTime;
    return;
  }
  stream.base.adjusted_pts = original_pts - offset;
  stream.base.prev_PTS = original_pts;
  LOG_COMMON(kVerbose, "PID %u, adjusted_pts %s = (original_pts %s - %s_timebase_offset %s)", IdOf(stream).pid,
             TIME_TEXT(stream.base.adjusted_pts), TIME_TEXT(original_pts), source, TIME_TEXT(offset));
  if (reference) OverwriteIfTeletext(stream, *reference);
}

int64_t TimeSupervisorCommon::HeldOrigin(uint32_t program_number, int64_t original_pts) const {
  const auto is_media = [&](const TimeSupervisorStream& other) {
    return IdOf(other).program_number == program_number && !other.HasGaps() &&
           CategoryOf(other) != StreamCategory::kOther;
  };
  // Once a line has started, the held times no longer tell where it lies; a pause may have moved it.
  if (std::ranges::any_of(streams_,
                          [&](const TimeSupervisorStream& other) { return is_media(other) && other.HasTimeLine(); })) {
    return kNoTime;
  }
  return EarliestHeldPts(streams_, original_pts, jump_threshold_, is_media);
}

bool TimeSupervisorCommon::OverwriteIfTeletext(TimeSupervisorStream& stream,
                                               const TimeSupervisorStream::TimeBase& source) const {
  if (!overwrite_teletext_pts_ || stream.GetStreamInfo()->GetStreamType() != OutputType::kTeletext) return false;
  stream.base.adjusted_pts = source.adjusted_pts;
  stream.base.prev_PTS = source.prev_PTS;
  return true;
}

uint32_t TimeSupervisorCommon::SynchronizeTimes(uint32_t program_number) {
  candidates_.clear();
  for (TimeSupervisorStream& stream : streams_) {
    if (IdOf(stream).program_number == program_number) candidates_.push_back(&stream);
  }
  if (candidates_.size() < 2) return 1;

  const TimeSupervisorStream* synchro = ChooseSynchroStream(PresentTime(program_number));
  if (!synchro) {
    LOG_COMMON(kDebug, "Synchro stream not established");
    return 0;
  }
  const TimeSupervisorStream::TimeBase& target = synchro->base;
  LOG_COMMON(kVerbose, "Synchro stream %s, last_original_pts %s, last_adjusted_pts %s, timebase_offset %s",
             ID_TEXT(IdOf(*synchro)), TIME_TEXT(target.prev_PTS), TIME_TEXT(target.adjusted_pts),
             TIME_TEXT(target.timebase_offset));

  for (TimeSupervisorStream* stream : candidates_) {
    TimeSupervisorStream::TimeBase& base = stream->base;
    if (base.prev_PTS == kNoTime || base.timebase_offset == target.timebase_offset) continue;
    // Its last time stamp is of the time base that the programme has left; the next brings it across.
    if (stream->AwaitsNewTimeBase()) continue;
    if (OverwriteIfTeletext(*stream, synchro->base)) continue;
    LOG_COMMON(kVerbose, "Current stream %s, last_original_pts %s, last_adjusted_pts %s, timebase_offset %s",
               ID_TEXT(IdOf(*stream)), TIME_TEXT(base.prev_PTS), TIME_TEXT(base.adjusted_pts),
               TIME_TEXT(base.timebase_offset));

    // Streams that far apart are on different sides of a jump or a wrap, and meet again when both have passed it.
    // By decode time, or by PTS where one of the two DTS is spoilt.
    if (const int64_t apart =
            std::min(Distance(base.DecodeTime(), target.DecodeTime()), Distance(base.prev_PTS, target.prev_PTS));
        apart > jump_threshold_) {
      LOG_COMMON(
          kVerbose,
          "Skipping, timebase_diff > jump_threshold: cur stream last timestamp %s, synchrostream last timestamp %s, "
          "delta %s",
          TIME_TEXT(base.DecodeTime()), TIME_TEXT(target.DecodeTime()), TIME_TEXT(apart));
      continue;
    }
    base.timebase_offset = target.timebase_offset;
    base.adjusted_pts = base.prev_PTS - base.timebase_offset;
    stream->GetStreamInfo()->SetFlag();
    LOG_COMMON(kVerbose,
               "Current stream %s; setting timebase_offset to synchro stream's timebase_offset %s, recalculating "
               "adjusted_pts %s = last_original_pts %s - timebase_offset %s",
               ID_TEXT(IdOf(*stream)), TIME_TEXT(target.timebase_offset), TIME_TEXT(base.adjusted_pts),
               TIME_TEXT(base.prev_PTS), TIME_TEXT(base.timebase_offset));
  }
  return 1;
}

const TimeSupervisorStream* TimeSupervisorCommon::ChooseSynchroStream(int64_t present) const {
  // Why a stream cannot lend its time base; null if it can. The choice is logged under "operator ()", the name of the
  // test that makes it, on every compiler.
#define LOG_CHOICE(...)                                                         \
  QLOG_AT(::logging::kVerbose, log_context_, ::DMX::log_sources::kCommonModule, \
          ::logging::detail::FileStem(__FILE__).data(), "operator ()", __VA_ARGS__)
  const auto obstacle_of = [&](const TimeSupervisorStream& stream) -> const char* {
    if (stream.base.timebase_offset == kNoTime) return "timebase_offset invalid";
    if (stream.HasJumped()) return "discontinuity";
    if (stream.AwaitsNewTimeBase()) return "before a new time base";
    if (!IsCurrent(stream.base, present)) return "behind the programme's time line";
    if (navigation_mode_ == NavigationMode::kOn && !stream.IsNavigationSynced()) return "navigation sync not set";
    return nullptr;
  };

  for (const StreamCategory category : kSynchroPreference) {
    for (const TimeSupervisorStream* stream : candidates_) {
      if (CategoryOf(*stream) != category) continue;
      if (const char* obstacle = obstacle_of(*stream)) {
        LOG_CHOICE("PID %u: %s", IdOf(*stream).pid, obstacle);
        continue;
      }
      LOG_CHOICE("Chosen synchro stream PID %u", IdOf(*stream).pid);
      return stream;
    }
  }
  return nullptr;
#undef LOG_CHOICE
}

int64_t TimeSupervisorCommon::GetAdjustedTime(uint32_t program_number) const {
  std::scoped_lock lock(mutex_);
  for (const TimeSupervisorStream& stream : streams_) {
    if (CategoryOf(stream) != StreamCategory::kVideo) continue;
    if (program_number == kAnyProgram || IdOf(stream).program_number == program_number) return stream.base.adjusted_pts;
  }
  if (program_number != kAnyProgram) {
    const TimeSupervisorStream::TimeBase* left = FindLeftLine(program_number, StreamCategory::kVideo);
    return left ? left->adjusted_pts : kNoTime;
  }
  for (const auto& [key, line] : left_lines_) {
    if (key.second == StreamCategory::kVideo) return line.base.adjusted_pts;
  }
  return kNoTime;
}

int64_t TimeSupervisorCommon::GetTimebaseOffset(uint16_t program_number) const {
  std::scoped_lock lock(mutex_);
  for (const TimeSupervisorStream& stream : streams_) {
    if (CategoryOf(stream) != StreamCategory::kVideo || stream.base.timebase_offset == kNoTime) continue;
    if (IdOf(stream).program_number == program_number) return stream.base.timebase_offset;
  }
  const TimeSupervisorStream::TimeBase* left = FindLeftLine(program_number, StreamCategory::kVideo);
  return left ? left->timebase_offset : kNoTime;
}

void TimeSupervisorCommon::SetSystemTime(int64_t now) {
  std::scoped_lock lock(mutex_);
  last_system_time_ = now;
}

void TimeSupervisorCommon::Clear() {
  std::scoped_lock lock(mutex_);
  streams_.clear();
  candidates_.clear();
  left_lines_.clear();
  last_system_time_ = kNoTime;
}

void TimeSupervisorCommon::ResetTime() {
  std::scoped_lock lock(mutex_);
  for (TimeSupervisorStream& stream : streams_) stream.Reset();
  left_lines_.clear();  // as the streams' lines, they start again
  last_system_time_ = kNoTime;
  LOG_COMMON(kVerbose, "Timestamp processing reset");
}

void TimeSupervisorCommon::Flush() {
  std::scoped_lock lock(mutex_);
  for (TimeSupervisorStream& stream : streams_) stream.ContinueAfterFlush();
  last_system_time_ = kNoTime;
  LOG_COMMON(kVerbose, "Timestamp processing continues after a flush");
}

void TimeSupervisorCommon::SetGapHandling(bool on) {
  std::scoped_lock lock(mutex_);
  // Arrivals are not tracked while it is off, and all that time must not count as one gap.
  if (on && !gap_handling_) last_system_time_ = kNoTime;
  gap_handling_ = on;
}

void TimeSupervisorCommon::SetJumpThreshold(int64_t threshold) {
  std::scoped_lock lock(mutex_);
  jump_threshold_ = threshold;
  for (TimeSupervisorStream& stream : streams_) stream.SetJumpThreshold(threshold);
}

void TimeSupervisorCommon::SetOverwriteTeletextPts(bool on) {
  std::scoped_lock lock(mutex_);
  overwrite_teletext_pts_ = on;
}

void TimeSupervisorCommon::SetNavigationMode(NavigationMode mode) {
  std::scoped_lock lock(mutex_);
  navigation_mode_ = mode;
}

uint32_t TimeSupervisorCommon::SetSynchroBase(const StreamIdentifier& id, int64_t base_original,
                                              int64_t base_adjusted) {
  std::scoped_lock lock(mutex_);
  const auto found = std::ranges::find(streams_, id, IdOf);
  if (found == streams_.end()) return 1;
  found->SetSynchroBase(base_original, base_adjusted);
  return 0;
}

}  // namespace DMX
