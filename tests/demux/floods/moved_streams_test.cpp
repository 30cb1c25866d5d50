// PMT versions that move streams over a long run: the outputs kept are bounded by the streams that the PMTs list now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "demux/support/media.h"
#include "support/transport.h"

namespace test {
namespace {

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
