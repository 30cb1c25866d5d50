// The adjusted time line, from pushed bytes to delivered units: wraps, joins and splice times.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "bitstream/mpeg2s/scte35/splice_commands.h"
#include "bitstream/mpeg2s/scte35/splice_info_section.h"
#include "demux/push/data_dispatcher.h"
#include "demux/support/media.h"
#include "support/spliced_clip.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr int64_t kFrame = 400'000;
constexpr uint64_t kWrap = uint64_t{1} << 33;

/// Four seconds that start `offset` seconds into the 33-bit range, with one audio frame in each PES packet.
Bytes Clip(int offset) {
  return ReadFile(Ffmpeg("clip.ts",
                         "-f lavfi -i testsrc2=s=352x288:r=25:d=4 -f lavfi -i anoisesrc=r=48000:d=4:seed=1 -c:v "
                         "mpeg2video -bf 0 -c:a mp2 -pes_payload_size 0 -output_ts_offset " +
                             std::to_string(offset)));
}

/// From the first unit on: no stream moves to another's origin once its units go out.
void ExpectSteps(const std::vector<int64_t>& times, int64_t step, int64_t tolerance) {
  for (size_t i = 1; i < times.size(); ++i) ASSERT_NEAR(times[i] - times[i - 1], step, tolerance) << i;
}

RecordingPin& PinOfPid(RecordingHost& host, uint16_t pid) {
  for (RecordingPin& pin : host.pins) {
    if (pin.id.pid == pid) return pin;
  }
  throw std::runtime_error("no output for PID " + std::to_string(pid));
}

/// Plays the clip in `host` and gives the cue as its one payload on the cue PID carries it, behind its pointer_field.
Bytes PlayedCue(RecordingHost& host, const SplicedClip& clip) {
  host.Play(clip.stream);
  const Bytes& payload = PinOfPid(host, SplicedClip::kCuePid).bytes;
  EXPECT_EQ(payload.size(), 184u);
  if (payload.size() < 1 + clip.cue.size()) return {};
  return Bytes(payload.begin() + 1, payload.begin() + 1 + clip.cue.size());
}

TEST(AdjustedTimes, StepEvenlyAcrossWrapsAndJoins) {
  constexpr int64_t kAudioFrame = 240'000;
  const struct {
    const char* name;
    Bytes stream;
    size_t frames;
    int64_t tolerance;
  } cases[] = {
      {"wrap", Clip(95'440), 100, 200},
      {"back", Join({Clip(1000), Clip(0)}), 200, kFrame},
      {"forward", Join({Clip(0), Clip(1000)}), 200, kFrame},
      {"repeat", Join({Clip(0), Clip(0)}), 200, kFrame},
  };
  for (const auto& [name, stream, frames, tolerance] : cases) {
    SCOPED_TRACE(name);
    RecordingHost host;
    host.Play(stream);
    const auto video = PinOfPid(host, 0x100).Times();
    const auto audio = PinOfPid(host, 0x101).Times();
    ASSERT_EQ(video.size(), frames);
    EXPECT_LT(video.front(), kFrame);
    ExpectSteps(video, kFrame, tolerance);
    ExpectSteps(audio, kAudioFrame, tolerance);
    EXPECT_NEAR(video.back() + kFrame, audio.back() + kAudioFrame, kFrame);
  }
}

/// The core's dispatcher, driven as the core drives it when its graph runs, so that a test can see what it holds.
class Dispatcher {
 public:
  Dispatcher() { dispatcher_.Start(); }

  void Push(ByteSpan input) {
    ForEachChunk(input, RecordingHost::kBlockSize, [&](ByteSpan block) {
      Append(unconsumed_, block);
      auto size = static_cast<uint32_t>(unconsumed_.size());
      dispatcher_.ProcessData(position_, unconsumed_.data(), &size, false);
      position_ += size;
      unconsumed_.erase(unconsumed_.begin(), unconsumed_.begin() + size);
    });
  }
  void Finish() { dispatcher_.ProcessRemainingData(unconsumed_.data(), static_cast<uint32_t>(unconsumed_.size())); }

  DMX::PUSH::DataDispatcher& operator*() { return dispatcher_; }
  DMX::PUSH::StreamManager& records() { return streams_; }

  RecordingHost host;  ///< Its pins and settings; its own core stays idle.

 private:
  DMX::PUSH::StreamManager streams_{0};
  DMX::PUSH::DataDispatcher dispatcher_{host.settings, host, streams_, [] { return std::chrono::nanoseconds{}; }};
  Bytes unconsumed_;
  int64_t position_ = 0;
};

// A radio programme whose PMT moves its only stream to a new PID, again and again for months, also while the start-up
// waits for the streams to settle: the time line goes on through every move, and what is looked at for each time
// stamp stays as it was at the start. A host that takes back each pin once its PID has moved leaves the core holding
// the records of no more than the pins that it has; one that keeps them all, those of the pins left last.
TEST(AdjustedTimes, GoOnAcrossEveryMoveOfAProgrammesOnlyStreamWithOnlyItsStreamHeld) {
  constexpr int kMoves = 500;
  constexpr uint16_t kPmtPid = 0x1000;
  constexpr uint16_t kFirstPid = 0x200;
  constexpr size_t kFrameSize = 1'152;
  constexpr uint64_t kFrameTicks = 90'000 * 1'152 / 48'000;
  constexpr size_t kFramesOfAMove = 6;
  const Bytes frames = ReadFile(Ffmpeg("tone.mp2", "-f lavfi -i sine=r=48000:d=2 -ac 2 -c:a mp2 -b:a 384k -f mp2"));
  ASSERT_GE(frames.size(), 80 * kFrameSize);
  const struct {
    const char* name;
    size_t first_frames;  ///< Of the first PID.
    bool taken_back;      ///< Each pin, by the host, once its PID has moved.
  } cases[] = {{"the start-up ends on the first PID", 80, false},
               {"the start-up lasts for hundreds of moves", 1, false},
               {"the start-up ends on the first PID, each pin taken back", 80, true},
               {"the start-up lasts for hundreds of moves, each pin taken back", 1, true}};
  for (const auto& [name, first_frames, taken_back] : cases) {
    SCOPED_TRACE(name);
    Multiplex mux;
    std::vector<size_t> move_ends;  // in the bytes
    uint64_t pts = 900'000;
    for (int move = 0; move <= kMoves; ++move) {
      const auto pid = static_cast<uint16_t>(kFirstPid + move);
      mux.AddSection(0, Pat({{1, kPmtPid}}))
          .AddSection(kPmtPid, Pmt(1, pid, {{0x03, pid}}, static_cast<uint8_t>(move % 32)));
      const ByteSpan segment = ByteSpan(frames).first((move == 0 ? first_frames : kFramesOfAMove) * kFrameSize);
      ForEachChunk(segment, kFrameSize, [&](ByteSpan frame) {
        mux.AddPes(pid, Pes(0xC0, frame, pts), pts * 300);
        pts += kFrameTicks;
      });
      move_ends.push_back(mux.bytes().size());
    }
    Dispatcher dispatcher;
    const auto take_back = [&] {
      for (size_t pin = 0; taken_back && pin + 1 < dispatcher.host.pins.size(); ++pin) {
        dispatcher.records().DetachPin(&dispatcher.host.pins[pin]);
      }
    };
    size_t pushed = 0;
    for (const size_t end : taken_back ? move_ends : std::vector<size_t>{mux.bytes().size()}) {
      dispatcher.Push(ByteSpan(mux.bytes()).subspan(pushed, end - pushed));
      pushed = end;
      take_back();
    }
    dispatcher.Finish();
    take_back();
    if (taken_back) {
      EXPECT_EQ(dispatcher.records().GetCount(), 1u);
    } else {
      // Each stream that comes or goes looks at them all.
      EXPECT_EQ(dispatcher.records().GetCount(), DMX::PUSH::StreamManager::kMostVacantWithPin + 1);
    }

    EXPECT_EQ((*dispatcher).GetTimeSupervisor().GetStreamCount(), 1u);
    EXPECT_EQ((*dispatcher).GetClock().GetStreamTimeDelta(), 0);  // from the earliest to the latest stream held
    ASSERT_EQ(dispatcher.host.pins.size(), size_t{kMoves} + 1);
    const RecordingPin& last = PinOfPid(dispatcher.host, kFirstPid + kMoves);
    EXPECT_TRUE(SameBytes(last.bytes, ByteSpan(frames).first(kFramesOfAMove * kFrameSize)));
    // One time line, which starts at the first unit out.
    std::set<int64_t> origins;
    int64_t earliest = INT64_MAX;
    for (const RecordingPin& pin : dispatcher.host.pins) {
      for (const RecordingPin::Unit& unit : pin.units) {
        if (unit.pts == SPL::kNoTime) continue;
        origins.insert(unit.raw_pts * 1000 / 9 - unit.pts);
        earliest = std::min(earliest, unit.pts);
      }
    }
    EXPECT_EQ(origins.size(), 1u);
    EXPECT_EQ(earliest, 0);
  }
}

// A programme that its PMT numbers otherwise than the PAT, and then numbers anew, whose audio PID the next PMT gives to
// AC-3: the output of the former stream, made under the first number, is fed no more once that stream goes, so that
// the time line no longer looks at it, and the core forgets it once the host takes its pin back.
TEST(StreamRecords, OfAStreamThatARenumberedPmtRetypesGoWithIt) {
  constexpr uint16_t kPmtPid = 0x1000;
  constexpr uint16_t kAudioPid = 0x101;
  const Bytes mpeg_audio = ReadFile(Ffmpeg("tone.mp2", "-f lavfi -i sine=r=48000:d=2 -ac 2 -c:a mp2 -b:a 384k -f mp2"));
  const Bytes ac3 = ReadFile(Ffmpeg("tone.ac3", "-f lavfi -i sine=r=48000:d=2 -ac 2 -c:a ac3 -b:a 192k -f ac3"));
  const struct {
    uint16_t number;  ///< Of the programme, in its PMT; the PAT calls it 1.
    uint8_t stream_type;
    size_t frames;
  } segments[] = {{5, 0x03, 80}, {6, 0x03, 20}, {6, 0x81, 40}};
  Multiplex mux;
  uint64_t pts = 900'000;
  uint8_t version = 0;
  for (const auto& [number, stream_type, frames] : segments) {
    mux.AddSection(0, Pat({{1, kPmtPid}}))
        .AddSection(kPmtPid, Pmt(number, kAudioPid, {{stream_type, kAudioPid}}, version++));
    const bool is_ac3 = stream_type == 0x81;
    const size_t frame_size = is_ac3 ? 768 : 1'152;
    const ByteSpan payload = ByteSpan(is_ac3 ? ac3 : mpeg_audio).first(frames * frame_size);
    ForEachChunk(payload, frame_size, [&](ByteSpan frame) {
      mux.AddPes(kAudioPid, Pes(is_ac3 ? 0xBD : 0xC0, frame, pts), pts * 300);
      pts += (is_ac3 ? 1'536 : 1'152) * 90'000 / 48'000;
    });
  }
  Dispatcher dispatcher;
  dispatcher.Push(mux.bytes());
  dispatcher.Finish();
  ASSERT_EQ(dispatcher.host.pins.size(), 2u);
  EXPECT_EQ((*dispatcher).GetTimeSupervisor().GetStreamCount(), 1u);
  dispatcher.records().DetachPin(&dispatcher.host.pins.front());
  EXPECT_EQ(dispatcher.records().GetCount(), 1u);
}

Record ReadWithTshark(ByteSpan cue) {
  Multiplex multiplex;
  // It does not take a few packets for a transport stream.
  for (int i = 0; i < 20; ++i) multiplex.AddSection(SplicedClip::kCuePid, cue);
  return Tshark(Store("cue.ts", multiplex.bytes()), "scte35", {"scte35.pts_adjustment", "scte35_time.splice.pts"})
      .at(0);
}

TEST(SpliceTimes, StillNameTheSameFrame) {
  using Mode = QConfigExt::SCTE35PtsAdjustmentMode;
  // In the second and third clip the wrap lies behind the cue, and before it.
  for (const uint64_t first_pts : {uint64_t{900'000}, kWrap - 30 * 3600, kWrap - 10 * 3600}) {
    for (const Mode mode : {Mode::kNone, Mode::kPtsAdjustmentOnly, Mode::kRewriteAll}) {
      SCOPED_TRACE(testing::Message() << first_pts << " in mode " << static_cast<int>(mode));
      constexpr int64_t kAdjustment = 5000;
      const SplicedClip clip(first_pts, kAdjustment);
      RecordingHost host;
      host.settings.m_scte35_pts_adjustment_mode = mode;
      const Bytes cue = PlayedCue(host, clip);
      ASSERT_EQ(cue.size(), clip.cue.size());
      if (mode == Mode::kNone) {
        EXPECT_EQ(cue, clip.cue);
        EXPECT_TRUE(host.splice_times.empty());
        continue;
      }

      EXPECT_EQ(cue, WithCrc(ByteSpan(cue).first(cue.size() - 4)));
      const Record read = ReadWithTshark(cue);
      const int64_t adjustment = read.Number("scte35.pts_adjustment");
      const int64_t frame = PinOfPid(host, SplicedClip::kVideoPid).Times().at(SplicedClip::kSpliceFrame) * 9 / 1000;
      EXPECT_EQ(adjustment == kAdjustment, mode == Mode::kRewriteAll);
      EXPECT_NEAR((read.Number("scte35_time.splice.pts") + adjustment) % kWrap, frame, 1);
      ASSERT_EQ(host.splice_times.size(), 1u);
      EXPECT_NEAR(host.splice_times[0].times.at(0), frame, 1);
    }
  }
}

// A cue with a splice descriptor that does not read, one that overruns the descriptor loop or one too short for its
// own fields, is read as the library's reader reads it, the command and the other descriptors: it is adjusted and
// delivered, that descriptor's bytes stay as they came, and its times name the frame.
TEST(SpliceTimes, OfACueWithADescriptorThatDoesNotReadStillNameTheSameFrame) {
  using Mode = QConfigExt::SCTE35PtsAdjustmentMode;
  constexpr int64_t kAdjustment = 5000;
  const struct {
    const char* descriptors;
    size_t kept_at;  // the one that does not read, from the loop's start
    size_t kept;     // its bytes
  } kCues[] = {
      {"0008 43554549 00000007  0012 43554549 00000008", 10, 10},
      {"0006 43554549 0001  0008 43554549 00000007", 0, 8},
      {"0008 43554549 00000007  020D 43554549 00000001 7F 3F 01 0A FE  0008 43554549 00000008", 10, 15},
  };
  for (const auto& [descriptors, kept_at, kept] : kCues) {
    for (const Mode mode : {Mode::kPtsAdjustmentOnly, Mode::kRewriteAll}) {
      SCOPED_TRACE(testing::Message() << descriptors << " in mode " << static_cast<int>(mode));
      const SplicedClip clip(900'000, kAdjustment, Hex(descriptors));
      RecordingHost host;
      host.settings.m_scte35_pts_adjustment_mode = mode;
      const Bytes cue = PlayedCue(host, clip);
      ASSERT_EQ(cue.size(), clip.cue.size());
      EXPECT_EQ(cue, WithCrc(ByteSpan(cue).first(cue.size() - 4)));
      const size_t loop_start = cue.size() - 4 - Hex(descriptors).size();
      EXPECT_EQ(ToHex(ByteSpan(cue).subspan(loop_start + kept_at, kept)),
                ToHex(ByteSpan(clip.cue).subspan(loop_start + kept_at, kept)));

      bitstream::SpliceInfoSection read;
      bitstream::BitstreamContext context = bitstream::ReadContext(cue);
      ASSERT_EQ(read.Read(context), bitstream::kOk);
      const auto* signal = dynamic_cast<const bitstream::TimeSignal*>(read.splice_command.get());
      ASSERT_TRUE(signal);
      const int64_t frame = PinOfPid(host, SplicedClip::kVideoPid).Times().at(SplicedClip::kSpliceFrame) * 9 / 1000;
      const auto named = static_cast<int64_t>((signal->splice_time.pts_time + read.pts_adjustment) % kWrap);
      EXPECT_NEAR(named, frame, 1);
      // tshark reads the header, and may give up at that descriptor before it shows the command's time.
      EXPECT_EQ(ReadWithTshark(cue).Number("scte35.pts_adjustment"), static_cast<int64_t>(read.pts_adjustment));
      ASSERT_EQ(host.splice_times.size(), 1u);
      EXPECT_NEAR(host.splice_times[0].times.at(0), frame, 1);
    }
  }
}

TEST(SpliceTimes, StayAsTheyAreWithoutTimeProcessing) {
  const SplicedClip clip(900'000);
  RecordingHost host(WithoutTimeProcessing());
  EXPECT_EQ(ToHex(PlayedCue(host, clip)), ToHex(clip.cue));
}

/// The time between each unit's DTS and its PTS.
std::vector<int64_t> DecodeDelays(const RecordingPin& pin) {
  std::vector<int64_t> delays;
  for (const DMX::UnitInfo& unit : pin.units) {
    if (unit.pts != SPL::kNoTime) delays.push_back(unit.pts - unit.dts);
  }
  return delays;
}

/// A minute of `rate` pictures a second, coded as `video` says in groups of 10, with a tone beside it; the muxer
/// interleaves by decode time alone.
std::string SlowPictures(const std::string& name, const std::string& rate, const std::string& video) {
  return Ffmpeg(name, "-f lavfi -i testsrc=s=320x240:r=" + rate + " -f lavfi -i sine=r=48000 -t 60 -c:v " + video +
                          " -g 10 -c:a mp2 -max_interleave_delta 0");
}

/// Which of the units with a PTS are marked as discontinuities, counted as `RecordingPin::Times` counts them.
std::vector<size_t> Jumps(const RecordingPin& pin) {
  std::vector<size_t> jumps;
  size_t timed = 0;
  for (const DMX::UnitInfo& unit : pin.units) {
    if (unit.pts == SPL::kNoTime) continue;
    if (unit.discontinuity) jumps.push_back(timed);
    ++timed;
  }
  return jumps;
}

// Slides a few seconds apart, as a radio service sends its pictures, step by more than the jump threshold, and at a
// frame a second pictures out of order lie more than it from where the frame durations put them in decode order:
// the times that go out are ffprobe's, from the programme's origin, with the DTS kept, and no unit is taken for a
// jump. A cut to a clip 10 s later at 25 pictures a second still is one, and the time line goes on across it.
TEST(AdjustedTimes, FollowPicturesSecondsApart) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"H.264, 1 a second, B-pictures", SlowPictures("h264-1.ts", "1", "libx264 -bf 3")},
      {"H.264, 1 in 2 s, B-pictures", SlowPictures("h264-0.5.ts", "0.5", "libx264 -bf 3")},
      {"H.264, 1 in 5 s, B-pictures 25 s before their display", SlowPictures("h264-0.2.ts", "0.2", "libx264 -bf 3")},
      {"H.264, 1 in 5 s", SlowPictures("h264-0.2-p.ts", "0.2", "libx264 -bf 0")},
      {"H.264, 1 in 5 s, alone", SlowPictures("h264-0.2-alone.ts", "0.2", "libx264 -bf 0 -an")},
      {"H.264, 1 a second, B-pictures, alone", SlowPictures("h264-1-alone.ts", "1", "libx264 -bf 3 -an")},
      {"MPEG-2, 1 a second, B-pictures", SlowPictures("mpeg2-1.ts", "1", "mpeg2video -bf 2")},
      {"HEVC, 1 in 5 s, B-pictures", SlowPictures("hevc-0.2.ts", "0.2", "libx265 -x265-params bframes=3")},
      {"HEVC, 1 in 5 s", SlowPictures("hevc-0.2-p.ts", "0.2", "libx265 -x265-params bframes=0")},
      {"HEVC, 1 in 5 s, alone", SlowPictures("hevc-0.2-alone.ts", "0.2", "libx265 -x265-params bframes=0 -an")},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    RecordingHost host;
    host.Play(ReadFile(path));
    const RecordingPin& video = PinOfPid(host, 0x100);
    const std::vector<int64_t> pts = ProbedTimes(path, "i:256", "pts");
    const std::vector<int64_t> dts = ProbedTimes(path, "i:256", "dts");
    const std::vector<int64_t> times = video.Times();
    const std::vector<int64_t> delays = DecodeDelays(video);
    ASSERT_EQ(times.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(times[i] - times[0], pts[i] - pts[0], 1) << i;
      EXPECT_EQ(delays[i], pts[i] - dts[i]) << i;
    }
    if (const std::vector<int64_t> audio = ProbedTimes(path, "i:257", "pts"); !audio.empty()) {
      EXPECT_NEAR(times[0] - PinOfPid(host, 0x101).Times().at(0), pts[0] - audio[0], 1);
    }
    EXPECT_EQ(Jumps(video), std::vector<size_t>{});
  }

  // Each clip lasts 4 s and starts 14 s after the other's start.
  const auto clip = [](const std::string& name, int offset) {
    return Ffmpeg(name,
                  "-f lavfi -i testsrc=s=320x240:r=25:d=4 -f lavfi -i sine=r=48000:d=4 -c:v libx264 -bf 3 -c:a "
                  "mp2 -max_interleave_delta 0 -output_ts_offset " +
                      std::to_string(offset));
  };
  const std::vector<std::string> parts = {clip("before.ts", 0), clip("after.ts", 14)};
  std::vector<int64_t> pts = ProbedTimes(parts[0], "i:256", "pts");
  const size_t first_after = pts.size();
  std::ranges::copy(ProbedTimes(parts[1], "i:256", "pts"), std::back_inserter(pts));
  RecordingHost host;
  host.Play(Join({ReadFile(parts[0]), ReadFile(parts[1])}));
  const RecordingPin& video = PinOfPid(host, 0x100);
  const std::vector<int64_t> times = video.Times();
  ASSERT_EQ(times.size(), pts.size());
  EXPECT_EQ(Jumps(video), std::vector<size_t>{first_after});
  // The clip after the cut goes on where the first ends, give or take a frame, and keeps its own steps.
  constexpr int64_t kJump = 10 * SPL::kUnitsPerSecond;
  constexpr int64_t kFrame25 = SPL::kUnitsPerSecond / 25;
  for (size_t i = 0; i < times.size(); ++i) {
    const size_t first = i < first_after ? 0 : first_after;
    EXPECT_NEAR(times[i] - times[first], pts[i] - pts[first], 1) << i;
  }
  EXPECT_NEAR(times[first_after] - times[0], pts[first_after] - pts[0] - kJump, kFrame25);
}

// A bit error in bit 32 of a DTS moves it half a day from its PTS, after it or before it, where a decoder holds a
// picture for seconds at most: the unit goes on as one without a DTS, and the others keep the times that ffprobe
// reads in the clean stream, with time processing or without.
TEST(AdjustedTimes, ADtsHalfADayFromItsPtsIsDropped) {
  const struct {
    const char* damage;
    std::string path;
    uint16_t pid;
  } cases[] = {
      {"DTS half a day after its PTS", PlainClip("mpegts"), 256},
      {"DTS half a day before its PTS", CorpusPath("streams/hevc-aac-scte35.ts"), 0x79},
  };
  for (const auto& [damage, path, pid] : cases) {
    if (path.empty()) continue;  // without the corpus
    SCOPED_TRACE(damage);
    const Bytes clean = ReadFile(path);
    Bytes damaged = clean;
    // The first PES header of the PID with both times, in a packet without an adaptation field.
    size_t at = 0;
    while (at + 188 <= damaged.size() &&
           !(((damaged[at + 1] & 0x1F) << 8 | damaged[at + 2]) == pid && (damaged[at + 1] & 0x40) &&
             (damaged[at + 3] & 0x30) == 0x10 && (damaged[at + 11] & 0xC0) == 0xC0)) {
      at += 188;
    }
    ASSERT_LT(at + 188, damaged.size());
    damaged[at + 18] ^= 0x08;  // DTS[32..30] lie in bits 3 to 1
    const std::string damaged_path = Store("dts.ts", damaged);
    std::vector<int64_t> dts = ProbedTimes(path, "i:" + std::to_string(pid), "dts");
    const std::vector<int64_t> pts = ProbedTimes(path, "i:" + std::to_string(pid), "pts");
    const std::vector<int64_t> damaged_dts = ProbedTimes(damaged_path, "i:" + std::to_string(pid), "dts");
    ASSERT_EQ(damaged_dts.size(), dts.size());
    const auto unit = static_cast<size_t>(std::ranges::mismatch(damaged_dts, dts).in1 - damaged_dts.begin());
    ASSERT_LT(unit, dts.size());
    dts[unit] = pts[unit];

    RecordingHost raw(WithoutTimeProcessing());
    raw.Play(damaged);
    EXPECT_EQ(PinOfPid(raw, pid).Times(), pts);
    EXPECT_EQ(PinOfPid(raw, pid).Times(&DMX::UnitInfo::dts), dts);
    RecordingHost timed;
    timed.Play(damaged);
    std::vector<int64_t> delays;
    for (size_t i = 0; i < pts.size(); ++i) delays.push_back(pts[i] - dts[i]);
    EXPECT_EQ(DecodeDelays(PinOfPid(timed, pid)), delays);
  }
}

// A bit error that moves a DTS earlier by seconds leaves a decode delay that a decoder could have: the unit's PTS,
// which steps as its neighbours', says that its DTS is what changed, and no time of the stream moves.
TEST(AdjustedTimes, ADtsThatABitErrorMovedBySecondsMovesNoPts) {
  const Bytes clean = ReadFile(PlainClip("mpegts"));
  RecordingHost reference;
  reference.Play(clean);
  const std::vector<int64_t> pts = PinOfPid(reference, 256).Times();
  // The first PES header of the video with both times, in a packet without an adaptation field.
  size_t at = 0;
  while (at + 188 <= clean.size() && !(((clean[at + 1] & 0x1F) << 8 | clean[at + 2]) == 256 && (clean[at + 1] & 0x40) &&
                                       (clean[at + 3] & 0x30) == 0x10 && (clean[at + 11] & 0xC0) == 0xC0)) {
    at += 188;
  }
  ASSERT_LT(at + 188, clean.size());
  // Its DTS, in the five bytes behind the PTS (ISO/IEC 13818-1, 2.4.3.7).
  const size_t field = at + 18;
  const uint64_t dts = (uint64_t{clean[field]} >> 1 & 7) << 30 | uint64_t{clean[field + 1]} << 22 |
                       uint64_t{clean[field + 2]} >> 1 << 15 | uint64_t{clean[field + 3]} << 7 | clean[field + 4] >> 1;
  for (const int bit : {19, 20, 21, 22}) {
    SCOPED_TRACE("DTS bit " + std::to_string(bit) + " lost");
    const uint64_t moved = (dts - (uint64_t{1} << bit)) & ((uint64_t{1} << 33) - 1);
    Bytes damaged = clean;
    damaged[field] = static_cast<uint8_t>(0x11 | (moved >> 30 & 7) << 1);
    damaged[field + 1] = static_cast<uint8_t>(moved >> 22);
    damaged[field + 2] = static_cast<uint8_t>((moved >> 15) << 1 | 1);
    damaged[field + 3] = static_cast<uint8_t>(moved >> 7);
    damaged[field + 4] = static_cast<uint8_t>(moved << 1 | 1);
    RecordingHost timed;
    timed.Play(damaged);
    EXPECT_EQ(PinOfPid(timed, 256).Times(), pts);
  }
}

}  // namespace
}  // namespace test
