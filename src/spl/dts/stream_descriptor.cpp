#include "spl/dts/stream_descriptor.h"

#include "spl/dts/stream.h"
#include "spl/frame/header_cursor.h"

namespace SPL_DTS {
namespace {

constexpr uint32_t kConfirmingFrames = 6;

}  // namespace

bool DTSStreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end) {
  SPL::HeaderCursor<DTSParser> cursor(data, size);
  SetProbeEnd(nullptr);
  DTSHdr frame;
  if (!cursor.Find(frame)) return false;
  // The probe end stays on the first frame of the run being counted: a run that the data end in is counted again,
  // whole, once more data have come behind it, and the stream begins with that frame.
  SetProbeEnd(cursor.GetHeader());
  header = frame;
  uint32_t matches = 0;
  // The first of the frames that follow each other in one format up to here. At the end these may stand for the
  // stream: a bit error or a lost packet before them breaks the run, not the stream.
  const uint8_t* tail = cursor.GetHeader();

  while (cursor.GetBytesLeft() >= frame.GetFrameSize()) {
    const uint8_t* const start = cursor.GetHeader();
    if (!cursor.NextBehind(frame.GetFrameSize())) {
      return at_end && start + frame.GetFrameSize() == data + size && SetValid();
    }
    const bool adjoining = cursor.DistanceFrom(start) == frame.GetFrameSize();
    if (strict && !adjoining && !at_end) {
      SetProbeEnd(cursor.GetHeader());  // The frames before lead nowhere, and must not block the next attempt.
      return false;
    }
    if (!adjoining) tail = cursor.GetHeader();
    cursor.Parse(frame);  // The parser leaves enough bytes for it to succeed.
    const bool format_changed = frame.IsFormatChanged(header);
    if (format_changed) tail = cursor.GetHeader();
    if (format_changed || (strict && !adjoining)) {
      header = frame;
      matches = 0;
      SetProbeEnd(cursor.GetHeader());
    } else if (++matches >= kConfirmingFrames) {
      return SetValid();
    }
  }
  // The last frame ends the data or is cut off by their end: with those before it in its run, that is all there is.
  const bool whole = cursor.GetHeader() != tail || cursor.GetBytesFromHeader() == frame.GetFrameSize();
  return at_end && whole && SetValid();
}

void DTSStreamDescriptor::Reset() { SetProbeEnd(nullptr); }

}  // namespace SPL_DTS
