#include "spl/ac3/stream_descriptor.h"

#include <algorithm>
#include <iterator>

#include "spl/ac3/stream.h"
#include "spl/frame/header_cursor.h"

namespace SPL_AC3 {
namespace {

constexpr int kConfirmingFrames = 6;

}  // namespace

bool AC3StreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end) {
  SetProbeEnd(nullptr);
  SPL::HeaderCursor<AC3Parser> cursor(data, size);
  if (!cursor.Find(header)) return false;
  SetProbeEnd(cursor.GetHeader());
  bool adjoining = true;  // every frame so far follows the one before
  for (int matches = 0;;) {
    const uint8_t* const frame = cursor.GetHeader();
    if (!cursor.NextBehind(header.frame_size)) {
      return at_end && adjoining && frame + header.frame_size == data + size && SetValid();
    }
    adjoining = adjoining && cursor.DistanceFrom(frame) == header.frame_size;
    AC3Hdr next;
    const bool parsed = cursor.Parse(next);
    if (!parsed || (strict && (!adjoining || next.sample_rate != header.sample_rate))) {
      SetProbeEnd(cursor.GetHeader());  // The frames before lead nowhere, and must not block the next attempt.
      return false;
    }
    // The frame size may vary: it alternates at 44.1 kHz. Where the data end before six frames, those that follow
    // each other will do; sync words that lie apart, as they do by chance in other codecs' data, will not.
    if (next.sample_rate == header.sample_rate) {
      if (++matches == kConfirmingFrames || (adjoining && cursor.GetBytesLeft() < 2u * header.frame_size)) {
        return SetValid();
      }
    }
    header = next;
  }
}

bool AC3StreamDescriptor::DetectTrueHd(const uint8_t* data, uint32_t size, bool at_end) {
  constexpr uint8_t kFormatSync[] = {0xF8, 0x72, 0x6F, 0xBA};
  const uint8_t* const end = data + size;
  const uint8_t* sync = data + std::min(size, TrueHdMajorSync::kUnitHeaderSize);
  for (; (sync = std::search(sync, end, std::begin(kFormatSync), std::end(kFormatSync))) != end; ++sync) {
    uint32_t offset = static_cast<uint32_t>(sync - data) - TrueHdMajorSync::kUnitHeaderSize;
    TrueHdMajorSync major;
    if (!major.Parse(data + offset, size - offset)) continue;
    // Follows the units, by the length in their first two bytes, to the next major sync.
    for (offset += TrueHdMajorSync::UnitLength(data + offset); size - std::min(size, offset) >= 2;) {
      if (TrueHdMajorSync next; next.Parse(data + offset, size - offset)) {
        if (next.sample_rate != major.sample_rate) break;
        return Describe(major);
      }
      const uint32_t length = TrueHdMajorSync::UnitLength(data + offset);
      if (length < TrueHdMajorSync::kUnitHeaderSize) break;
      offset += length;
    }
    if (at_end && offset == size) return Describe(major);
  }
  return false;
}

bool AC3StreamDescriptor::Describe(const TrueHdMajorSync& major) {
  header = {};
  header.sample_rate = major.sample_rate;
  header.channel_count = major.channel_count;
  return SetValid();
}

}  // namespace SPL_AC3
