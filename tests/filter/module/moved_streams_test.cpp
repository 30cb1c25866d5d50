// PMT versions that move a stream over a long run: the pins that the host has not connected go with their streams.
#include <cstdint>
#include <string>

#include "filter/module/module_graph.h"
#include "support/transport.h"

namespace test {
namespace {

using MovedStreams = ModuleTest;

// Unless "Disable destroy pins" is set, a pin that the host has not connected goes once no PMT lists its stream: the
// pins are those of the streams listed now, where each move would add one.
TEST_F(MovedStreams, LeaveNoPinThatTheHostHasNotConnected) {
  constexpr uint16_t kLaps = 12;
  const Bytes input = WithAudioMovedEachLap(ReadFile(TransportClip()), kLaps);
  for (const bool keep_pins : {false, true}) {
    SCOPED_TRACE(keep_pins ? "kept" : "destroyed");
    FilterGraph host;
    host.Configure(param::kDisableDestroyPins, VT_BOOL, keep_pins);
    host.ConnectSource();
    host.source->pin.Active();
    EXPECT_EQ(host.Push(input), S_OK);
    if (keep_pins) {
      EXPECT_EQ(host.OutputPins().size(), kLaps + 1u);
    } else {
      EXPECT_EQ(host.OutputPins().size(), 2u);
      EXPECT_NE(host.OutputPin(MEDIATYPE_Audio), nullptr);
      EXPECT_NE(host.OutputPin(MEDIATYPE_Video), nullptr);
    }
  }
}

// A host that connects the pins after a first run, and runs again: the connected audio pin goes on with its stream
// through every move, renamed for each PID, and gets what ffmpeg reads in each lap. No move adds a pin, also where the
// pins that the host has not connected are kept.
TEST_F(MovedStreams, GoOnInThePinsThatTheHostHasConnected) {
  constexpr uint16_t kLaps = 12;
  const std::string path = TransportClip();
  const Bytes input = WithAudioMovedEachLap(ReadFile(path), kLaps);
  const auto laps_of = [&](const Bytes& lap) {
    Bytes all;
    for (uint16_t done = 0; done < kLaps; ++done) Append(all, lap);
    return all;
  };
  for (const bool keep_pins : {false, true}) {
    SCOPED_TRACE(keep_pins ? "kept" : "destroyed");
    FilterGraph host;
    host.Play(input);
    const auto pins = host.OutputPins();
    ASSERT_EQ(pins.size(), 2u);
    for (const auto& pin : pins) host.AddSink(*pin);
    host.Configure(param::kDisableDestroyPins, VT_BOOL, keep_pins);
    host.Play(input);
    EXPECT_EQ(host.OutputPins().size(), 2u);
    const uint32_t last_pid = 0x200 + kLaps - 1;
    EXPECT_EQ(NameOf(*host.OutputPin(MEDIATYPE_Audio)), L"Audio (PID " + std::to_wstring(last_pid) + L" @ Prog# 1)");
    for (const auto& sink : host.sinks) {
      const bool video = sink->pin.CurrentMediaType().majortype == MEDIATYPE_Video;
      SCOPED_TRACE(video ? "video" : "audio");
      EXPECT_TRUE(SameBytes(sink->pin.bytes, laps_of(StreamBytes(path, video ? "v:0" : "a:0"))));
    }
  }
}

}  // namespace
}  // namespace test
