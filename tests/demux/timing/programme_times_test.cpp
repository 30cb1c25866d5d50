// A programme's time line from its first unit on: audio and video apart as the source has them, late streams
// joining it, and a flush continuing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "demux/support/recording_host.h"
#include "support/staggered_programme.h"
#include "support/tools.h"

namespace test {
namespace {

constexpr int64_t kSecond = SPL::kUnitsPerSecond;
constexpr int64_t kMillisecond = kSecond / 1000;
constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kAudioPid = 0x101;

/// Every time stamp that the pin sent is the stream's own less `base`, and the first is that of the stream's first
/// PES packet when `whole`.
void ExpectTimes(const RecordingPin& pin, uint16_t pid, const ProgrammeStart& source, int64_t base, bool whole = true) {
  ASSERT_FALSE(pin.Times().empty());
  bool first = true;
  for (const RecordingPin::Unit& unit : pin.units) {
    if (unit.pts == SPL::kNoTime) continue;
    const int64_t own = unit.raw_pts * 1000 / 9;
    if (std::exchange(first, false) && whole) {
      ASSERT_NEAR(own, source.first_pts.at(pid), kMillisecond) << "the pin's first unit";
    }
    ASSERT_NEAR(unit.pts, own - base, kMillisecond) << "at byte " << unit.position;
  }
}

RecordingPin* PinOfPid(RecordingHost& host, uint16_t pid) {
  for (RecordingPin& pin : host.pins) {
    if (pin.id.pid == pid) return &pin;
  }
  return nullptr;
}

void MapPid(RecordingHost& host, RecordingPin& pin, uint16_t pid, DMX::StreamCategory category, DMX::OutputType type) {
  DMX::MappingHandle handle = 0;
  ASSERT_EQ(host.core().MapPID(&pin, pid, 1, DMX::PidContent::kElementaryStream, category, type, &handle, 0), S_OK);
}

struct Start {
  double audio;  ///< In seconds after the video.
  /// Whether the stream that starts later gets its first PES packet. One that starts a second or more after the
  /// other is seen only once detection has ended, and its output begins where it settles.
  bool whole;
};

constexpr Start kStarts[] = {{0.04, true},  {0.5, true},  {2, false},  {6, false},
                             {-0.04, true}, {-0.5, true}, {-2, false}, {-6, false}};

TEST(ProgrammeTimes, BeginAtTheEarliestStreamOfTheProgramme) {
  for (const Start& start : kStarts) {
    SCOPED_TRACE(testing::Message() << "audio at " << start.audio << " s");
    const std::string path = StaggeredProgramme(start.audio);
    const ProgrammeStart source(path);
    RecordingHost host;
    host.Push(ReadFile(path), 1316);
    host.Finish();
    const int64_t base = source.Earliest();
    ASSERT_NE(PinOfPid(host, kVideoPid), nullptr);
    ExpectTimes(*PinOfPid(host, kVideoPid), kVideoPid, source, base, start.audio > 0 || start.whole);
    ASSERT_NE(PinOfPid(host, kAudioPid), nullptr);
    ExpectTimes(*PinOfPid(host, kAudioPid), kAudioPid, source, base, start.audio < 0 || start.whole);
  }
}

// Pins that the host has mapped get their units from the first packet on, before the core can have seen another
// stream. The first stream in the multiplex sets the programme's time line; the others join it at their own PTS.
TEST(ProgrammeTimes, HostMapsGiveALateStreamItsOwnStart) {
  for (const double audio_start : {0.04, 0.5, 2.0, 6.0, -0.04, -0.5, -2.0, -6.0}) {
    SCOPED_TRACE(testing::Message() << "audio at " << audio_start << " s");
    const std::string path = StaggeredProgramme(audio_start);
    const ProgrammeStart source(path);
    RecordingHost host;
    RecordingPin video, audio;
    host.core().ResetParser();
    MapPid(host, video, kVideoPid, DMX::StreamCategory::kVideo, DMX::OutputType::kMpegVideo);
    MapPid(host, audio, kAudioPid, DMX::StreamCategory::kAudio, DMX::OutputType::kMpegAudio);
    host.Push(ReadFile(path), 1316);
    host.Finish();
    const int64_t base = source.First();
    ExpectTimes(video, kVideoPid, source, base);
    ExpectTimes(audio, kAudioPid, source, base);
  }
}

TEST(ProgrammeTimes, GoOnAcrossAFlushAndStartAgainWithStreaming) {
  const std::string path = StaggeredProgramme(0.04);
  const ProgrammeStart source(path);
  const Bytes stream = ReadFile(path);
  const size_t half = stream.size() / 2 / 188 * 188;
  RecordingHost host;
  host.Push(ByteSpan(stream).first(half), 1316);
  host.core().Flush();
  host.Push(ByteSpan(stream).subspan(half), 1316);
  host.Finish();
  ASSERT_EQ(host.pins.size(), 2u);
  for (const RecordingPin& pin : host.pins) {
    SCOPED_TRACE(pin.name);
    ExpectTimes(pin, pin.id.pid, source, source.Earliest());
    const auto after = std::ranges::find_if(pin.units, [&](const RecordingPin::Unit& unit) {
      return unit.position >= static_cast<int64_t>(half) && unit.pts != SPL::kNoTime;
    });
    ASSERT_NE(after, pin.units.end());
    EXPECT_TRUE(after->discontinuity);
    EXPECT_EQ(std::ranges::count(pin.units, true, &RecordingPin::Unit::discontinuity), 1);
  }

  // Streaming that starts again starts a new time line, at the first time stamp that comes.
  host.Rewind();
  host.Push(ByteSpan(stream).subspan(half), 1316);
  const RecordingPin& first = *std::ranges::min_element(
      host.pins, {}, [](const RecordingPin& pin) { return pin.units.empty() ? INT64_MAX : pin.units[0].position; });
  EXPECT_EQ(first.Times().at(0), 0);
}

}  // namespace
}  // namespace test
