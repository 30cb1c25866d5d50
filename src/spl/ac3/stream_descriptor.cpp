#include "spl/ac3/stream_descriptor.h"

#include "spl/ac3/stream.h"
#include "spl/frame/header_cursor.h"

namespace SPL_AC3 {
namespace {

constexpr int kConfirmingFrames = 6;

}  // namespace

bool AC3StreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end) {
  SetProbeEndBeforeTail(data, size);
  SPL::HeaderCursor<AC3Parser> cursor(data, size);
  if (!cursor.Find(header)) return false;
  bool adjoining = true;  // every frame so far follows the one before
  for (int matches = 0;;) {
    const uint8_t* const frame = cursor.GetHeader();
    if (!cursor.NextBehind(header.frame_size)) {
      return at_end && adjoining && frame + header.frame_size == data + size && SetValid();
    }
    adjoining = adjoining && cursor.DistanceFrom(frame) == header.frame_size;
    if (strict && !adjoining) return false;
    AC3Hdr next;
    if (!cursor.Parse(next)) return false;
    // The frame size may vary: it alternates at 44.1 kHz.
    if (next.sample_rate == header.sample_rate) {
      if (++matches == kConfirmingFrames || cursor.GetBytesLeft() < 2u * header.frame_size) return SetValid();
    } else if (strict) {
      return false;
    }
    header = next;
  }
}

}  // namespace SPL_AC3
