// The host's threads against the streaming thread. The `threads` preset runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "demux/support/recording_host.h"
#include "support/tools.h"

namespace test {
namespace {

using DMX::ValueId;

// Maps one audio PID for a pin of its own and takes it away again while the stream runs. The core
// is handed a raw pointer, so the mapping must be removed and the pin detached before the function
// returns and `pin` destroys the object.
void MapAndUnmap(DMX::IDemuxerPush& core, DMX::PidContent content) {
  constexpr uint16_t kAudioPid = 0x101;
  auto pin = std::make_unique<RecordingPin>();
  DMX::MappingHandle mapping = 0;
  EXPECT_EQ(core.MapPID(pin.get(), kAudioPid, 1, content, DMX::StreamCategory::kAudio, DMX::OutputType::kMpegAudio,
                        &mapping, 0),
            S_OK);
  // Gives the streaming thread a chance to run while the mapping is in place.
  std::this_thread::yield();
  core.UnmapPID(pin.get(), mapping, kAudioPid);
  core.DetachPin(pin.get());
}

void ReadAndWriteValues(DMX::IDemuxerPush& core) {
  // Numbers that have no name are read too. The results are ignored, since only the concurrent
  // access matters here.
  for (uint32_t id = 0; id <= static_cast<uint32_t>(ValueId::kOverwriteTeletextPts); ++id) core.GetValue(ValueId{id});
  core.GetPidValue(ValueId::kPidCounter, 0x100);
  core.GetTime();
  core.SetValue(ValueId::kLatency, 40);
  core.SetValue(ValueId::kGapHandling, 1);
  core.SetValue(ValueId::kPtsJumpThreshold, 30'000'000);
  DMX::SectionMap sections;
  core.GetSdtEntries(sections);
  core.GetEitEntries(sections);
  core.GetNitEntries(sections);
  std::map<uint64_t, std::wstring> names;
  core.GetServiceNames(names);
  Bytes section;
  core.GetTOT(section);
}

TEST(Threads, MappingAndGettersLeaveAnotherStreamWhole) {
  const std::string path = Ffmpeg("clip.ts",
                                  "-f lavfi -i testsrc2=s=352x288:r=25:d=2 -f lavfi -i anoisesrc=d=2:seed=1 -c:v "
                                  "mpeg2video -c:a mp2 -mpegts_flags nit");
  const Bytes stream = ReadFile(path);
  const Bytes expected = StreamBytes(path, "v:0");
  RecordingHost host;
  RecordingPin video;
  DMX::MappingHandle mapping = 0;
  host.core().ResetParser();
  ASSERT_EQ(host.core().MapPID(&video, 0x100, 1, DMX::PidContent::kElementaryStream, DMX::StreamCategory::kVideo,
                               DMX::OutputType::kMpegVideo, &mapping, 0),
            S_OK);

  std::atomic<uint32_t> mappings = 0;
  // Declared behind the host, the pin and the counter, both threads are stopped and joined before
  // those are destroyed, also where an ASSERT returns early. `% 4` takes the content through 0, 1,
  // 2, 3 and back to 0.
  const std::jthread mapper([&](std::stop_token stop) {
    while (!stop.stop_requested()) MapAndUnmap(host.core(), DMX::PidContent{mappings++ % 4});
  });
  const std::jthread reader([&](std::stop_token stop) {
    while (!stop.stop_requested()) ReadAndWriteValues(host.core());
  });
  // At least ten rounds, and more until 200 mappings have begun: with 150 after the tenth, the
  // stream is pushed again.
  for (int round = 0; round < 10 || mappings < 200; ++round) {
    host.Rewind();
    video.Clear();
    host.Push(stream, 1316);
    host.Finish();
    ASSERT_TRUE(video.bytes == expected) << round;
  }
}

}  // namespace
}  // namespace test
