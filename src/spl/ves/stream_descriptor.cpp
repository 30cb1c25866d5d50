#include "spl/ves/stream_descriptor.h"

#include "spl/frame/header_cursor.h"
#include "spl/ves/start_code.h"

namespace SPL_VES {
namespace {

using Cursor = SPL::HeaderCursor<VESParser>;

constexpr bool kStrict = true;
constexpr bool kLenient = false;

// Beyond this distance to the next start code the rest is stuffing, and only the longest possible headers are kept.
constexpr uint32_t kMaxHeaderDistance = 500;
constexpr uint32_t kLongestHeaders = 155;

template <class Hdr, class... Arguments>
bool Is(const Cursor& cursor, const Arguments&... arguments) {
  Hdr header;
  return cursor.Parse(header, arguments...);
}

// Moves to the first start code that cannot stand between a sequence header and its picture. False at the end of
// the data and at a damaged sequence header.
bool SkipLeadingHeaders(Cursor& cursor) {
  do {
    const uint8_t* const value = cursor.GetHeader() + SPL::kStartCodePrefixSize;
    if (*value == kSequenceHeaderCode) {
      if (!Is<VESSeqHdr>(cursor, kStrict)) return false;
    } else if (!Is<VESSeqExt>(cursor, kStrict) && !Is<VESGop>(cursor, kLenient) && !Is<VESHdrUserData>(cursor) &&
               !Is<VESHdrSeqDisplayExt>(cursor, kStrict) && !SPL::IsStartCodePrefix(value)) {
      return true;
    }
  } while (cursor.Next());
  return false;
}

// Parses the picture that the cursor stands at. Where a bit error spoilt that picture's header, the sequence header
// before it is still good, so the next picture of the same sequence whose header parses stands in for it, and the
// cursor moves there.
bool ParsePicture(Cursor& cursor, VESPictureHdr& picture) {
  if (cursor.Parse(picture)) return true;
  if (StartCodeAt(cursor.GetHeader(), cursor.GetBytesFromHeader()) != kPictureStartCode) return false;
  Cursor ahead = cursor;
  while (ahead.Next()) {
    const int code = StartCodeAt(ahead.GetHeader(), ahead.GetBytesFromHeader());
    if (code == kSequenceHeaderCode) return false;
    if (code == kPictureStartCode && ahead.Parse(picture)) {
      cursor = ahead;
      return true;
    }
  }
  return false;
}

}  // namespace

bool VESStreamDetector::Detect(const uint8_t* data, uint32_t size, bool require_reference_picture) {
  SetProbeEndBeforeTail(data, size);
  sequence_header.Reset();
  sequence_extension.Reset();
  Cursor cursor(data, size);
  while (cursor.Find(sequence_header, kLenient)) {
    const uint8_t* const start = cursor.GetHeader();
    SetProbeEnd(start);
    if (!cursor.Next()) return false;
    if (cursor.Parse(sequence_extension, kStrict)) {
      sequence_header.ApplyExtension(sequence_extension);
      if (!cursor.Next()) return false;
    }
    const uint32_t distance = cursor.DistanceFrom(start);
    SetData(start, distance > kMaxHeaderDistance ? kLongestHeaders : distance);

    if (!SkipLeadingHeaders(cursor)) return false;
    if (!ParsePicture(cursor, picture_header)) continue;
    if (!require_reference_picture) return SetValid();
    const PictureType type = picture_header.picture_coding_type;
    if (type == PictureType::kI || type == PictureType::kP) {
      cursor.Find(picture_coding_extension);
      return SetValid();
    }
  }
  return false;
}

}  // namespace SPL_VES
