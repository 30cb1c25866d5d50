// PMT versions that move a stream over a long run: the pins that the host has not connected go with their streams.
#include <cstdint>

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

}  // namespace
}  // namespace test
