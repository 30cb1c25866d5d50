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
  bool adjoining = true;  // every frame so far follows the one before
  bool agreeing = true;   // and has its format
  uint32_t length = header.frame_length;
  bool behind_false_sync = false;
  for (int matches = 0; cursor.GetBytesLeft() >= length;) {
    const uint8_t* const frame = cursor.GetHeader();
    // A sync word that does not parse begins no frame, so the next is looked for right behind it: a frame length
    // further on, a damaged stream may show the same false sync again and again.
    if (!(behind_false_sync ? cursor.Next() : cursor.NextBehind(length))) {
      if (at_end && adjoining && agreeing && frame + length == data + size) return SetValid();
      SetProbeEnd(run_start);
      return false;
    }
    AESHdr next;
    const bool parsed = cursor.Parse(next);
    adjoining = adjoining && parsed && cursor.DistanceFrom(frame) == length;
    if (strict && !adjoining) {
      SetProbeEnd(cursor.GetHeader());  // The frames before lead nowhere, and must not block the next attempt.
      return false;
    }
    behind_false_sync = !parsed;
    if (!parsed) continue;
    if (next.IsFormatChanged(header)) {
      header = next;
      run_start = cursor.GetHeader();
      SetProbeEnd(run_start);
      matches = 0;
      agreeing = false;
    } else if (++matches == kConfirmingFrames) {
      return SetValid();
    }
    length = next.frame_length;
  }
  // The last frame ends the data or is cut off by their end: with what came before it, that is all there is.
  return at_end && adjoining && agreeing && (cursor.GetHeader() != first || cursor.GetBytesFromHeader() == length) &&
         SetValid();
}

}  // namespace SPL_AES
