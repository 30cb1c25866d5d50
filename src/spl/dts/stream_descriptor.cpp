#include "spl/dts/stream_descriptor.h"

#include "spl/dts/stream.h"
#include "spl/frame/header_cursor.h"

namespace SPL_DTS {
namespace {

constexpr uint32_t kConfirmingFrames = 6;

}  // namespace

bool DTSStreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict) {
  SPL::HeaderCursor<DTSParser> cursor(data, size);
  SetProbeEnd(nullptr);
  DTSHdr frame;
  if (!cursor.Find(frame)) return false;
  SetProbeEnd(cursor.GetHeader());
  if (frame.IsFormatChanged(header)) matches_.value = 0;
  if (matches_.value == 0) header = frame;

  while (cursor.GetBytesLeft() >= frame.GetFrameSize()) {
    const uint8_t* const start = cursor.GetHeader();
    if (!cursor.NextBehind(frame.GetFrameSize())) {
      SetProbeEnd(data);
      return false;
    }
    if (strict && cursor.DistanceFrom(start) != frame.GetFrameSize()) {
      matches_.value = 0;
      return false;
    }
    cursor.Parse(frame);  // The parser leaves enough bytes for it to succeed.
    if (frame.IsFormatChanged(header)) {
      header = frame;
      matches_.value = 0;
    } else if (++matches_.value >= kConfirmingFrames) {
      return SetValid();
    }
  }
  return false;
}

void DTSStreamDescriptor::Reset() {
  SetProbeEnd(nullptr);
  matches_.value = 0;
}

}  // namespace SPL_DTS
