// A host that changes its pins' maps again and again over a long run, as a viewer changes language: what the core holds
// stays as it was after the first changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "demux/floods/held_bytes.h"
#include "demux/support/media.h"
#include "support/tools.h"

namespace test {
namespace {

constexpr int64_t kSecond = SPL::kUnitsPerSecond;

// The audio pin goes from one language's PID to the other's 4,000 times over four laps of the clip. Each change leaves
// nothing behind, and the pin's times go on along the programme's line through all of them.
TEST(HostMaps, ThatChangeThousandsOfTimesHoldNoMoreThanAfterTheFirstChanges) {
  constexpr uint16_t kVideoPid = 0x100, kFirstAudioPid = 0x101, kSecondAudioPid = 0x102;
  constexpr size_t kChanges = 4'000, kSettled = 400;
  constexpr int64_t kSlack = 64 * 1024;
  const Bytes clip = ReadFile(TwoLanguagesClip());
  const Bytes stream = Join({clip, clip, clip, clip});
  RecordingHost host;
  host.core().ResetParser();
  RecordingPin video, audio;
  DMX::MappingHandle video_map = 0, audio_map = 0;
  const auto map = [&](RecordingPin& pin, uint16_t pid, DMX::MappingHandle& handle) {
    const bool is_video = &pin == &video;
    ASSERT_EQ(host.core().MapPID(&pin, pid, StreamIdentifier::kUndefinedProgram, DMX::PidContent::kElementaryStream,
                                 is_video ? DMX::StreamCategory::kVideo : DMX::StreamCategory::kAudio,
                                 is_video ? DMX::OutputType::kMpegVideo : DMX::OutputType::kMpegAudio, &handle, 0),
              S_OK);
  };
  map(video, kVideoPid, video_map);
  uint16_t pid = kFirstAudioPid;
  map(audio, pid, audio_map);
  std::vector<int64_t> times;  // of the audio, as the pin keeps no more than its last change's units
  times.reserve(16'384);
  int64_t settled = 0;
  const size_t slice = stream.size() / kChanges / 188 * 188;
  for (size_t change = 0; change < kChanges; ++change) {
    host.Push(ByteSpan(stream).subspan(change * slice, slice), 1316);
    for (const RecordingPin::Unit& unit : audio.units) {
      if (unit.pts != SPL::kNoTime) times.push_back(unit.pts);
    }
    video.Clear();
    audio.Clear();
    ASSERT_EQ(host.core().UnmapPID(&audio, audio_map, pid), S_OK);
    pid = pid == kFirstAudioPid ? kSecondAudioPid : kFirstAudioPid;
    map(audio, pid, audio_map);
    if (change + 1 == kSettled) settled = HeldBytes();
  }
  EXPECT_LE(HeldBytes(), settled + kSlack) << "after " << kSettled << " changes " << settled;
  // Four laps of 6 s, bridged where each lap starts again.
  ASSERT_GT(times.size(), 200u);
  EXPECT_GT(times.back(), 20 * kSecond);
  for (size_t i = 1; i < times.size(); ++i) {
    ASSERT_GT(times[i], times[i - 1] - kSecond / 10) << i;
    ASSERT_LT(times[i], times[i - 1] + kSecond) << i;
  }
}

}  // namespace
}  // namespace test
