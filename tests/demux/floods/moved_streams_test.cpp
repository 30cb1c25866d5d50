// PMT versions that move streams over a long run: the outputs kept are bounded by the streams that the PMTs list now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "demux/support/media.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr uint16_t kPmtPid = 0x1000, kVideo = 0x100, kAudio = 0x101;

/// `laps` laps of the clip, each with its audio on a PID of its own, which a new version of the PMT lists in place of
/// the clip's PMT.
Bytes WithAudioMovedEachLap(ByteSpan clip, uint16_t laps) {
  Bytes bytes;
  for (uint16_t lap = 0; lap < laps; ++lap) {
    const auto audio = static_cast<uint16_t>(0x200 + lap);
    const Bytes pmt = Pmt(1, kVideo, {{0x02, kVideo}, {0x03, audio}}, static_cast<uint8_t>(lap % 32));
    Multiplex tables;
    tables.AddSection(kPmtPid, pmt);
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

// A host that connects none of the pins: each that has lost its stream goes, so that those kept are the streams
// listed now, where each move would add one. A host that keeps them has one for each PID that the audio has had.
TEST(MovedStreams, KeepNoPinThatTheHostHasNotConnected) {
  constexpr uint16_t kLaps = 40;
  const Bytes input = WithAudioMovedEachLap(ReadFile(PlainClip("mpegts")), kLaps);
  for (const bool removes : {true, false}) {
    SCOPED_TRACE(removes ? "removing" : "keeping");
    RecordingHost host;
    host.removes_pins = removes;
    host.connect_pins = false;
    host.PushToEnd(input);
    ASSERT_GT(host.pins.size(), kLaps);
    EXPECT_LE(host.CountPinsKept(), removes ? 3u : host.pins.size()) << host.pins.size();
    if (removes) {
      EXPECT_GE(host.CountPinsKept(), 2u);
    }
  }
}

}  // namespace
}  // namespace test
