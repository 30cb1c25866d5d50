// PMT versions that move a stream over a long run: the pins that the host has not connected go with their streams.
#include <cstdint>

#include "filter/module/module_graph.h"
#include "support/transport.h"

namespace test {
namespace {

using MovedStreams = ModuleTest;

constexpr uint16_t kPmtPid = 0x1000, kVideo = 0x100, kAudio = 0x101;

/// `laps` laps of the clip, each with its audio on a PID of its own, which a new version of the PMT lists in place of
/// the clip's PMT.
Bytes WithAudioMovedEachLap(ByteSpan clip, uint16_t laps) {
  Bytes bytes;
  for (uint16_t lap = 0; lap < laps; ++lap) {
    const auto audio = static_cast<uint16_t>(0x200 + lap);
    Multiplex tables;
    tables.AddSection(kPmtPid, Pmt(1, kVideo, {{0x02, kVideo}, {0x03, audio}}, static_cast<uint8_t>(lap % 32)));
    for (size_t offset = 0; offset + 188 <= clip.size(); offset += 188) {
      Bytes packet(clip.begin() + static_cast<ptrdiff_t>(offset), clip.begin() + static_cast<ptrdiff_t>(offset + 188));
      const int pid = (packet[1] & 0x1F) << 8 | packet[2];
      if (pid == kPmtPid) {
        Append(bytes, tables.bytes());
        continue;
      }
      if (pid == kAudio) {
        packet[1] = static_cast<uint8_t>((packet[1] & 0xE0) | audio >> 8);
        packet[2] = static_cast<uint8_t>(audio & 0xFF);
      }
      Append(bytes, packet);
    }
  }
  return bytes;
}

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

}  // namespace
}  // namespace test
