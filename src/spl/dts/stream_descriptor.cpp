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
  SetProbeEnd(cursor.GetHeader());
  if (frame.IsFormatChanged(header)) matches_.value = 0;
  if (matches_.value == 0) header = frame;
  // The first of the frames that follow each other in one format up to here. At the end these may stand for the
  // stream: a bit error or a lost packet before them breaks the run, not the stream.
  const uint8_t* tail = cursor.GetHeader();

  while (cursor.GetBytesLeft() >= frame.GetFrameSize()) {
    const uint8_t* const start = cursor.GetHeader();
    if (!cursor.NextBehind(frame.GetFrameSize())) {
      if (at_end && start + frame.GetFrameSize() == data + size) return SetValid();
      SetProbeEnd(start);  // the frames before it are counted
      return false;
    }
    const bool adjoining = cursor.DistanceFrom(start) == frame.GetFrameSize();
    if (strict && !adjoining) {
      matches_.value = 0;
      if (!at_end) {
        SetProbeEnd(cursor.GetHeader());  // The frames before lead nowhere, and must not block the next attempt.
        return false;
      }
    }
    if (!adjoining) tail = cursor.GetHeader();
    cursor.Parse(frame);  // The parser leaves enough bytes for it to succeed.
    if (frame.IsFormatChanged(header)) {
      header = frame;
      matches_.value = 0;
      tail = cursor.GetHeader();
    } else if (++matches_.value >= kConfirmingFrames) {
      return SetValid();
    }
  }
  SetProbeEnd(cursor.GetHeader());
  // The last frame ends the data or is cut off by their end: with those before it in its run, that is all there is.
  const bool whole = cursor.GetHeader() != tail || cursor.GetBytesFromHeader() == frame.GetFrameSize();
  return at_end && whole && SetValid();
}

void DTSStreamDescriptor::Reset() {
  SetProbeEnd(nullptr);
  matches_.value = 0;
}

}  // namespace SPL_DTS
