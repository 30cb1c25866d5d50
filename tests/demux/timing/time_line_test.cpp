#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "demux/timing/common_supervisor.h"
#include "support/log_capture.h"

namespace DMX {
namespace {

constexpr int64_t kSecond = kUnitsPerSecond;
constexpr int64_t kFrame = kSecond / 25;

struct Stream final : IStreamInfo {
  Stream(uint32_t program, uint32_t pid, StreamCategory kind, OutputType output = OutputType::kNone)
      : id(program, 0, 0, pid, true), category(kind), type(output) {}

  const StreamIdentifier& GetId() const override { return id; }
  void SetId(const StreamIdentifier& other) override { id = other; }
  uint32_t GetDataOffset() const override { return 0; }
  StreamCategory GetTag() const override { return category; }
  OutputType GetStreamType() const override { return type; }
  bool IsMediaStream() const override { return type != OutputType::kTeletext; }
  void SetFlag() override { ++jumps; }

  StreamIdentifier id;
  StreamCategory category;
  OutputType type;
  int jumps = 0;
};

class TimeLine : public testing::Test {
 protected:
  int64_t Adjust(Stream& stream, int64_t pts, int64_t accumulated = kNoTime, int64_t decode_delay = 0) {
    return time_.ProcessTime(pts, accumulated, stream, now_, decode_delay);
  }

  TimeSupervisorCommon time_{false, 0};
  int64_t now_ = 0;
  Stream video_{1, 0x100, StreamCategory::kVideo};
  Stream audio_{1, 0x101, StreamCategory::kAudio};
  Stream teletext_{1, 0x102, StreamCategory::kOther, OutputType::kTeletext};
};

TEST_F(TimeLine, BridgesWrapsAndJumps) {
  struct Case {
    const char* name;
    int64_t first, second, step;
    int jumps;
    int64_t frames_between = kNoTime;
    int64_t second_decode_delay = 0;
  };
  const Case kCases[] = {
      {"wrap", kPtsRange - kFrame, kFrame, 2 * kFrame, 0},
      {"wrap, in decoding order", kFrame, kPtsRange - kFrame, -2 * kFrame, 0},
      {"the threshold itself", 90 * kSecond, 93 * kSecond, 3 * kSecond, 0},
      {"jump", 90 * kSecond, 94 * kSecond, 0, 1},
      {"jump back, with frame durations", 90 * kSecond, 5 * kSecond, kFrame, 1, kFrame},
      {"wrap, with frame durations", kPtsRange - kFrame, kFrame, 2 * kFrame, 0, kFrame},
      {"a still every 5 s", 90 * kSecond, 95 * kSecond, 5 * kSecond, 0, 5 * kSecond},
      {"4 s beyond a still's 5 s", 90 * kSecond, 99 * kSecond, 0, 1, 5 * kSecond},
      // At a frame a second, the first reference of the next group after the last B-picture of this one.
      {"reference shown 4 frames after its decoding", 15 * kSecond, 20 * kSecond, 5 * kSecond, 0, kSecond, 4 * kSecond},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    time_.ResetTime();
    video_.jumps = 0;
    EXPECT_EQ(Adjust(video_, c.first, c.frames_between == kNoTime ? kNoTime : 0), 0);
    EXPECT_EQ(Adjust(video_, c.second, c.frames_between, c.second_decode_delay), c.step);
    EXPECT_EQ(video_.jumps, c.jumps);
  }
}

TEST_F(TimeLine, TakesAnyThreshold) {
  for (const int64_t threshold : {INT64_MIN, int64_t{0}, INT64_MAX}) {
    time_.ResetTime();
    time_.SetJumpThreshold(threshold);
    EXPECT_EQ(Adjust(video_, kPtsRange - 1, 1), 0);
    EXPECT_EQ(Adjust(video_, 0, INT64_MAX - 1), threshold > 0 ? 1 - kPtsRange : 0);
  }
}

// An MPEG-4 sync layer's composition time may have up to 64 bits, so a time stamp can lie anywhere in the range.
TEST_F(TimeLine, JumpsToTheEndsOfTheRangeByFrameDurations) {
  constexpr int64_t kLatest = INT64_MAX - 1;
  EXPECT_EQ(Adjust(video_, 0, kFrame), 0);
  EXPECT_EQ(Adjust(video_, kLatest, 2 * kFrame), kFrame);
  EXPECT_EQ(Adjust(video_, 0, 3 * kFrame), 2 * kFrame);
  EXPECT_EQ(Adjust(video_, kLatest, kNoTime), 2 * kFrame);
  EXPECT_EQ(video_.jumps, 3);
}

// From the packet at which the programme's clock starts a new time base on, a step within the threshold is a jump
// too; the units before it, and a step that runs on as the stream would, are as they were.
TEST_F(TimeLine, GoesOnAcrossANewTimeBase) {
  const auto adjust_at = [&](int64_t pts, int64_t position, int64_t accumulated = kNoTime) {
    return time_.ProcessTime(pts, accumulated, video_, now_, 0, position);
  };
  EXPECT_EQ(adjust_at(10 * kSecond, 0), 0);
  EXPECT_EQ(adjust_at(10 * kSecond + kFrame, 188), kFrame);
  time_.NewTimeBase(2, 376);  // another programme's
  time_.NewTimeBase(1, 564);
  EXPECT_EQ(adjust_at(10 * kSecond + 2 * kFrame, 376), 2 * kFrame);
  EXPECT_EQ(adjust_at(9 * kSecond, 564), 2 * kFrame);  // a step back, with nothing to tell how long the frame lasts
  EXPECT_EQ(adjust_at(9 * kSecond + kFrame, 752), 3 * kFrame);
  EXPECT_EQ(video_.jumps, 1);

  time_.NewTimeBase(1, 940);
  EXPECT_EQ(adjust_at(9 * kSecond + 2 * kFrame, 940), 4 * kFrame);
  EXPECT_EQ(adjust_at(9 * kSecond + 3 * kFrame, 1128, 0), 5 * kFrame);
  time_.NewTimeBase(1, 1316);
  EXPECT_EQ(adjust_at(11 * kSecond, 1316, kFrame), 6 * kFrame);  // by the frame's duration
  EXPECT_EQ(video_.jumps, 2);
}

TEST_F(TimeLine, KeepsAProgrammeOnItsAudiosOriginAcrossAJump) {
  Stream other_programme{2, 0x200, StreamCategory::kVideo};
  EXPECT_EQ(Adjust(audio_, 10 * kSecond), 0);
  EXPECT_EQ(Adjust(video_, 11 * kSecond), kSecond);
  // A programme that comes while another's line runs starts at its present time, but is not aligned with it.
  EXPECT_EQ(Adjust(other_programme, 12 * kSecond), kSecond);

  // The video jumps first and leads; the audio then takes its place relative to it.
  EXPECT_EQ(Adjust(video_, 500 * kSecond), kSecond);
  EXPECT_EQ(Adjust(video_, 500 * kSecond + kFrame), kSecond + kFrame);
  EXPECT_EQ(Adjust(audio_, 500 * kSecond - kFrame), kSecond - kFrame);
  EXPECT_EQ(time_.GetTimebaseOffset(1), 499 * kSecond);
  EXPECT_EQ(time_.GetAdjustedTime(TimeSupervisorCommon::kAnyProgram), kSecond + kFrame);
}

TEST_F(TimeLine, StartsAProgrammeAtTheEarliestTimeThatItsHeldUnitsShow) {
  Stream other_programme{2, 0x200, StreamCategory::kAudio};
  time_.NoteHeldTime(10 * kSecond + kFrame, video_);
  time_.NoteHeldTime(10 * kSecond + 2 * kFrame, video_);  // only the first counts
  time_.NoteHeldTime(10 * kSecond, audio_);
  time_.NoteHeldTime(5 * kSecond, other_programme);
  EXPECT_EQ(Adjust(video_, 10 * kSecond + kFrame), kFrame);
  EXPECT_EQ(Adjust(audio_, 10 * kSecond), 0);
  EXPECT_EQ(Adjust(video_, 10 * kSecond + 2 * kFrame), 2 * kFrame);
  EXPECT_EQ(video_.jumps + audio_.jumps, 0);

  // Across the wrap, and not from beyond a jump.
  time_.ResetTime();
  time_.NoteHeldTime(kPtsRange - kFrame, audio_);
  time_.NoteHeldTime(kPtsRange - 4 * kSecond, teletext_);
  EXPECT_EQ(Adjust(video_, kFrame), 2 * kFrame);
  time_.ResetTime();
  time_.NoteHeldTime(kFrame, audio_);
  time_.NoteHeldTime(0, video_);
  time_.NoteHeldTime(20 * kSecond, video_);
  EXPECT_EQ(Adjust(audio_, 5 * kSecond), 0);
}

// Held units whose time stamps wrap show neither a second of their stream nor a start near the top of the range.
TEST_F(TimeLine, LooksAheadAcrossTheWrap) {
  struct Case {
    const char* name;
    int64_t first, second;
  };
  const Case kCases[] = {{"in order", kPtsRange - kFrame, kFrame},
                         {"B-picture before the wrap", kFrame, kPtsRange - kFrame}};
  time_.AddStream(audio_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    time_.ResetTime();
    time_.NoteHeldTime(c.first, video_);
    time_.NoteHeldTime(c.second, video_);
    EXPECT_FALSE(time_.HasSeenStartsOfProgrammes());
    time_.NoteHeldTime(kFrame + kSecond, video_);
    EXPECT_TRUE(time_.HasSeenStartsOfProgrammes());
    // The programme starts at the picture before the wrap, whichever comes first.
    EXPECT_EQ(Adjust(video_, c.first), c.first == kFrame ? 2 * kFrame : 0);
    EXPECT_EQ(Adjust(video_, kPtsRange - kFrame), 0);
  }
}

TEST_F(TimeLine, KeepsAProgrammesLineForAStreamThatStartsLate) {
  Stream second_audio{1, 0x103, StreamCategory::kAudio};
  EXPECT_EQ(Adjust(audio_, 10 * kSecond), 0);
  EXPECT_EQ(Adjust(video_, 10 * kSecond), 0);
  EXPECT_EQ(Adjust(video_, 100 * kSecond), 0);  // a jump, bridged
  EXPECT_EQ(Adjust(video_, 100 * kSecond + kFrame), kFrame);
  // Joins the video, whose time stamps lie near its own, not the audio that has stopped.
  EXPECT_EQ(Adjust(second_audio, 100 * kSecond - kFrame), -kFrame);
  EXPECT_EQ(Adjust(video_, 100 * kSecond + 2 * kFrame), 2 * kFrame);
  // Time stamps far from all the others start at the programme's present time.
  Stream data{1, 0x104, StreamCategory::kOther};
  EXPECT_EQ(Adjust(data, 900 * kSecond), 2 * kFrame);
}

// A flood of programme numbers that each lose their only stream: the lines kept for streams to come are those of the
// programmes that lost theirs last.
TEST_F(TimeLine, KeepsTheLinesOfTheProgrammesThatLostTheirStreamsLast) {
  constexpr uint32_t kProgrammes = TimeSupervisorCommon::kMostLeftLines + 500;
  constexpr int64_t kStart = 100 * kSecond;
  // Each programme starts at the present time of the one before, which left at its own line's end.
  std::map<uint32_t, int64_t> ends;
  for (uint32_t program = 2; program <= kProgrammes + 1; ++program) {
    Stream leaving{program, 0x100, program % 2 ? StreamCategory::kAudio : StreamCategory::kVideo};
    Adjust(leaving, kStart);
    ends[program] = Adjust(leaving, kStart + kSecond);
    time_.RemoveStream(leaving);
  }
  EXPECT_EQ(time_.GetLeftLineCount(), TimeSupervisorCommon::kMostLeftLines);
  // Newest first: a stream that leaves again leaves a line of its own. One whose line has gone starts afresh, at the
  // latest time that a line left shows.
  constexpr uint32_t kOldestKept = kProgrammes + 2 - TimeSupervisorCommon::kMostLeftLines;
  int64_t latest = ends[kProgrammes + 1];
  const struct {
    uint32_t program;
    bool kept;
  } cases[] = {{kProgrammes + 1, true}, {kOldestKept, true}, {kOldestKept - 1, false}, {2, false}};
  for (const auto& [program, kept] : cases) {
    Stream returning{program, 0x101, program % 2 ? StreamCategory::kAudio : StreamCategory::kVideo};
    const int64_t adjusted = Adjust(returning, kStart + kSecond + kFrame);
    EXPECT_EQ(adjusted, kept ? ends[program] + kFrame : latest) << program;
    latest = std::max(latest, adjusted);
    time_.RemoveStream(returning);
  }
}

// A programme that leaves and comes back goes on by as long as another programme went on meanwhile: exactly on its
// line where its own clock went on so too, else from where it left.
TEST_F(TimeLine, GoesOnForAProgrammeThatComesBackByTheTimeThatAnotherHasGoneOn) {
  Stream other{2, 0x200, StreamCategory::kVideo};
  int64_t other_time = 0;
  const auto other_goes_on = [&](int64_t duration) {
    for (const int64_t end = other_time + duration; other_time < end; other_time += kFrame) {
      Adjust(other, 50 * kSecond + other_time);
    }
  };
  for (int64_t t = 0; t < 2 * kSecond; t += kFrame) Adjust(video_, 10 * kSecond + t);
  other_goes_on(2 * kSecond);
  time_.RemoveStream(video_);
  other_goes_on(20 * kSecond);
  EXPECT_EQ(Adjust(video_, 32 * kSecond), 22 * kSecond);  // its clock went on too
  time_.RemoveStream(video_);
  other_goes_on(20 * kSecond);
  EXPECT_EQ(Adjust(video_, 1'000 * kSecond), 42 * kSecond);  // its clock started anew
}

// A stream that has stopped, as one that has left the PMT does, keeps its last time stamp. A damaged time stamp that
// happens to lie near it lies seconds off the programme's line, and must move no stream's time base but its own.
TEST_F(TimeLine, KeepsAProgrammesLineWhenADamagedStampLiesNearAStoppedStream) {
  Stream stopped{1, 0x103, StreamCategory::kAudio};
  Stream returning{1, 0x104, StreamCategory::kAudio};
  constexpr int64_t kStart = 100 * kSecond;
  constexpr int64_t kBit20 = (int64_t{1} << 20) * 1000 / 9;  // bit 20 of a 90 kHz time stamp
  Adjust(audio_, kStart);
  Adjust(stopped, kStart);
  int64_t pts = kStart;
  for (; pts < kStart + 12 * kSecond; pts += kFrame) {
    ASSERT_EQ(Adjust(video_, pts), pts - kStart);
    ASSERT_EQ(Adjust(audio_, pts), pts - kStart);
  }

  // The audio's bit 20 is lost, which puts its time stamp 0.35 s after the stopped stream's last.
  Adjust(audio_, pts - kBit20);
  for (const int64_t end = pts + 2 * kSecond; pts < end; pts += kFrame) {
    Adjust(audio_, pts);
    ASSERT_EQ(Adjust(video_, pts), pts - kStart);
  }
  EXPECT_EQ(Adjust(audio_, pts), pts - kStart);
  EXPECT_EQ(video_.jumps, 0);

  // A stream that starts with such a time stamp starts at the programme's present time.
  EXPECT_EQ(Adjust(returning, pts + kFrame - kBit20), pts - kStart);
}

TEST_F(TimeLine, GoesOnAcrossAFlushAndStartsAgainWhenReset) {
  Adjust(audio_, 10 * kSecond);
  Adjust(video_, 10 * kSecond + kFrame);
  time_.Flush();
  EXPECT_EQ(Adjust(video_, 10 * kSecond + 2 * kFrame), 2 * kFrame);
  EXPECT_EQ(Adjust(audio_, 10 * kSecond + kFrame), kFrame);
  EXPECT_EQ(video_.jumps, 1);
  EXPECT_EQ(audio_.jumps, 1);
  time_.ResetTime();
  EXPECT_EQ(Adjust(video_, 20 * kSecond), 0);
}

TEST_F(TimeLine, LogsTheChoiceOfSynchroStreamUnderTheNameOfItsTest) {
  const test::LogCapture log;
  EXPECT_EQ(Adjust(audio_, 10 * kSecond), 0);
  EXPECT_EQ(Adjust(video_, 11 * kSecond), kSecond);
  EXPECT_EQ(log.FunctionOf("Chosen synchro stream PID 257"), "operator ()");
}

TEST_F(TimeLine, PlacesTeletextByAMediaStream) {
  EXPECT_EQ(Adjust(teletext_, kSecond), kNoTime);
  Adjust(video_, kPtsRange - 2 * kSecond);
  EXPECT_EQ(Adjust(teletext_, kPtsRange - 3 * kSecond), -kSecond);  // Early, which is no wrap.
  EXPECT_EQ(Adjust(teletext_, kSecond), 3 * kSecond);
  // Beyond the jump threshold of the programme's audio and video, as a capture's teletext may lie hours from them.
  EXPECT_EQ(Adjust(teletext_, kPtsRange - 6 * kSecond), kNoTime);
  EXPECT_EQ(Adjust(teletext_, 5 * 3'600 * kSecond), kNoTime);
  time_.SetOverwriteTeletextPts(true);
  EXPECT_EQ(Adjust(teletext_, kSecond), 0);
}

// Teletext that comes before the programme's first audio or video unit lies on the line that the units held before
// any went out start, and the audio and video start it there; held times of its own, of another programme or beyond a
// jump place it nowhere.
TEST_F(TimeLine, PlacesTeletextAheadOfTheProgrammesFirstUnitByTheHeldTimes) {
  Stream other_programme{2, 0x200, StreamCategory::kVideo};
  struct Held {
    Stream* stream;
    int64_t pts;
  };
  const struct {
    const char* name;
    std::vector<Held> held;  ///< The video's first is where its first unit comes.
    int64_t teletext, adjusted;
    int64_t video = kNoTime;  ///< The adjusted time of the video's first unit.
  } kCases[] = {
      {"ahead of audio and video",
       {{&teletext_, 9 * kSecond}, {&video_, 10 * kSecond + kFrame}, {&audio_, 10 * kSecond}},
       9 * kSecond + 3 * kFrame,
       -kSecond + 3 * kFrame,
       kFrame},
      {"ahead of video alone", {{&video_, 10 * kSecond}}, 10 * kSecond - kFrame, -kFrame, 0},
      {"behind the earliest",
       {{&video_, 10 * kSecond}, {&audio_, 10 * kSecond - 2 * kFrame}},
       10 * kSecond,
       2 * kFrame,
       2 * kFrame},
      {"across the wrap", {{&video_, kFrame}}, kPtsRange - kFrame, -2 * kFrame, 0},
      {"only its own held", {{&teletext_, 9 * kSecond}}, 9 * kSecond, kNoTime},
      {"another programme's", {{&other_programme, 10 * kSecond}}, 10 * kSecond, kNoTime},
      {"beyond a jump", {{&video_, 20 * kSecond}}, 10 * kSecond, kNoTime},
  };
  for (const auto& [name, held, teletext, adjusted, video] : kCases) {
    SCOPED_TRACE(name);
    time_.ResetTime();
    for (const auto& [stream, pts] : held) time_.NoteHeldTime(pts, *stream);
    EXPECT_EQ(Adjust(teletext_, teletext), adjusted);
    EXPECT_EQ(Adjust(teletext_, teletext + kFrame), adjusted == kNoTime ? kNoTime : adjusted + kFrame);
    if (adjusted == kNoTime) continue;
    // The video's first unit starts the same line, and the teletext stays on it.
    const auto first_video = std::ranges::find(held, &video_, &Held::stream);
    ASSERT_NE(first_video, held.end());
    EXPECT_EQ(Adjust(video_, first_video->pts), video);
    EXPECT_EQ(Adjust(teletext_, teletext + 2 * kFrame), adjusted + 2 * kFrame);
  }

  // A pause moves the line that has started, and the held times no longer tell where it lies.
  time_.ResetTime();
  time_.SetSystemTime(now_);
  time_.SetGapHandling(true);
  time_.NoteHeldTime(10 * kSecond, video_);
  EXPECT_EQ(Adjust(video_, 10 * kSecond), 0);
  now_ += 5 * kSecond;
  EXPECT_EQ(Adjust(teletext_, 10 * kSecond + kFrame), kNoTime);
}

TEST_F(TimeLine, AddsAPauseOfALiveSource) {
  time_.SetSystemTime(now_);
  Adjust(video_, kSecond);
  now_ += 3600 * kSecond;
  time_.SetGapHandling(true);
  EXPECT_EQ(Adjust(video_, 2 * kSecond), kSecond);
  now_ += 3 * kSecond - 1;
  EXPECT_EQ(Adjust(video_, 3 * kSecond), 2 * kSecond);
  now_ += 3 * kSecond;
  EXPECT_EQ(Adjust(video_, 700 * kSecond), 5 * kSecond);
}

TEST_F(TimeLine, UsesANearAnchorOnce) {
  time_.AddStream(video_);
  EXPECT_EQ(time_.SetSynchroBase(audio_.id, 0, 0), 1u);
  EXPECT_EQ(time_.SetSynchroBase(video_.id, 10 * kSecond, 60 * kSecond), 0u);
  EXPECT_EQ(Adjust(video_, 10 * kSecond + kFrame), 60 * kSecond + kFrame);
  time_.SetSynchroBase(video_.id, 20 * kSecond, 0);
  EXPECT_EQ(Adjust(video_, 11 * kSecond), 61 * kSecond);
  time_.SetSynchroBase(video_.id, TimeSupervisorStream::kAnyTime, -kSecond);
  EXPECT_EQ(Adjust(video_, 12 * kSecond), kSecond);
}

}  // namespace
}  // namespace DMX
