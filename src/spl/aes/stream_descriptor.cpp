#include "spl/aes/stream_descriptor.h"

#include <cstring>

#include "spl/aes/stream.h"
#include "spl/frame/header_cursor.h"

namespace SPL_AES {
namespace {

constexpr int kConfirmingFrames = 8;
constexpr uint32_t kId3MarkSize = 3;

}  // namespace

bool AESStreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end) {
  SetProbeEnd(nullptr);
  if (size < kId3MarkSize) return false;
  if (std::memcmp(data, "ID3", kId3MarkSize) == 0) strict = false;
  header.Reset();
  SPL::HeaderCursor<AESParser> cursor(data, size);
  if (!cursor.Find(header)) return false;
  SetProbeEnd(cursor.GetHeader());
  const uint8_t* const first = cursor.GetHeader();

  const uint8_t* run_start = data;
  // The first of the frames that follow each other in one format up to here, or null behind a false sync. At the
  // end these may stand for the stream: a bit error or a lost packet before them breaks the run, not the stream.
  const uint8_t* tail = first;
  uint32_t length = header.frame_length;
  for (int matches = 0; cursor.GetBytesLeft() >= length;) {
    const uint8_t* const frame = cursor.GetHeader();
    // A sync word that does not parse begins no frame, so the next is looked for right behind it: a frame length
    // further on, a damaged stream may show the same false sync again and again.
    if (!(tail ? cursor.NextBehind(length) : cursor.Next())) {
      if (at_end && tail && frame + length == data + size) return SetValid();
      SetProbeEnd(run_start);
      return false;
    }
    AESHdr next;
    const bool parsed = cursor.Parse(next);
    const bool adjoining = tail && parsed && cursor.DistanceFrom(frame) == length;
    if (strict && !adjoining) {
      SetProbeEnd(cursor.GetHeader());  // The frames before lead nowhere, and must not block the next attempt.
      return false;
    }
    if (!parsed) {
      tail = nullptr;
      continue;
    }
    if (next.IsFormatChanged(header)) {
      header = next;
      run_start = cursor.GetHeader();
      SetProbeEnd(run_start);
      matches = 0;
    } else if (++matches == kConfirmingFrames) {
      return SetValid();
    }
    if (!adjoining || run_start == cursor.GetHeader()) tail = cursor.GetHeader();
    length = next.frame_length;
  }
  // The last frame ends the data or is cut off by their end: with those before it in its run, that is all there is.
  return at_end && tail && (cursor.GetHeader() != tail || cursor.GetBytesFromHeader() == length) && SetValid();
}

}  // namespace SPL_AES
