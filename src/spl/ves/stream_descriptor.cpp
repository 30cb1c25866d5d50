#include "spl/ves/stream_descriptor.h"

#include <algorithm>
#include <array>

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

/// Whether a header with this start code value may follow a sequence header.
bool MayFollowSequenceHeader(int code) {
  return code == kSequenceHeaderCode || code == kExtensionStartCode || code == kGroupStartCode ||
         code == kUserDataStartCode || code == kPictureStartCode;
}

// A bit error in the value of the start code behind a sequence header leaves a code that no header there has. Where the
// bytes behind it read as a sequence extension, which MPEG-2 puts right there (ISO/IEC 13818-2, 6.2.2), they are one.
bool ParseSpoiltExtension(const Cursor& cursor, VESSeqExt& extension) {
  const uint8_t* const header = cursor.GetHeader();
  if (cursor.GetBytesFromHeader() < VESSeqExt::kSize ||
      MayFollowSequenceHeader(StartCodeAt(header, cursor.GetBytesFromHeader()))) {
    return false;
  }
  std::array<uint8_t, VESSeqExt::kSize> bytes{};
  std::copy_n(header, bytes.size(), bytes.begin());
  bytes[SPL::kStartCodePrefixSize] = kExtensionStartCode;
  if (extension.Parse(bytes.data(), VESSeqExt::kSize, kStrict) && extension.chroma_format != 0) return true;
  extension.Reset();
  return false;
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

/// Whether a start code may stand between a picture header and the next one.
bool IsWithinPicture(int code) {
  return (code >= kPictureStartCode && code <= kLastSliceStartCode) || code == kUserDataStartCode ||
         code == kExtensionStartCode || code == kGroupStartCode;
}

/// Whether the picture at the cursor goes on as a picture does: with its coding extension in MPEG-2 (ISO/IEC 13818-2,
/// 6.2.3), with a slice or user data in MPEG-1.
bool GoesOnAsAPicture(Cursor cursor, bool mpeg2) {
  if (!cursor.Next()) return false;
  if (mpeg2) return Is<VESPictureCodingExt>(cursor);
  const int code = StartCodeAt(cursor.GetHeader(), cursor.GetBytesFromHeader());
  return (code >= kFirstSliceStartCode && code <= kLastSliceStartCode) || code == kUserDataStartCode;
}

// Parses the picture that the cursor stands at. Where a bit error spoilt that picture's header or its start code, or
// the start code of a header before it, the sequence header is still good, and the cursor moves to the picture that
// stands in: the one behind a start code that no header before a picture has, or else the next of the same sequence
// whose header parses. A decoder passes over a start code it does not know; those behind it must be the video's own,
// with slices from the top of the picture down, and the picture must go on as one does.
bool ParsePicture(Cursor& cursor, VESPictureHdr& picture, bool mpeg2) {
  if (cursor.Parse(picture)) return true;
  const auto take = [&](const Cursor& at) {
    cursor = at;
    return GoesOnAsAPicture(cursor, mpeg2);
  };
  Cursor ahead = cursor;
  if (ahead.Next() && SkipLeadingHeaders(ahead) && ahead.Parse(picture)) return take(ahead);
  // Otherwise only the start code of the picture itself may have been hit; the picture went on as one does.
  const int spoilt = StartCodeAt(cursor.GetHeader(), cursor.GetBytesFromHeader());
  if (spoilt > kLastSliceStartCode || !GoesOnAsAPicture(cursor, mpeg2)) return false;
  ahead = cursor;
  int last_slice = kFirstSliceStartCode;
  while (ahead.Next()) {
    const int code = StartCodeAt(ahead.GetHeader(), ahead.GetBytesFromHeader());
    if (!IsWithinPicture(code)) return false;
    if (code == kPictureStartCode) {
      if (ahead.Parse(picture)) return take(ahead);
      last_slice = kFirstSliceStartCode;
    } else if (code <= kLastSliceStartCode) {
      if (code < last_slice) return false;
      last_slice = code;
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
    const uint32_t extension_offset = cursor.DistanceFrom(start);
    const bool spoilt = !cursor.Parse(sequence_extension, kStrict) && ParseSpoiltExtension(cursor, sequence_extension);
    if (sequence_extension.IsValid()) {
      sequence_header.ApplyExtension(sequence_extension);
      if (!cursor.Next()) return false;
    }
    const uint32_t distance = cursor.DistanceFrom(start);
    SetData(start, distance > kMaxHeaderDistance ? kLongestHeaders : distance);
    // The stored headers are for a decoder, which is to find the extension by its start code.
    if (spoilt && extension_offset + VESSeqExt::kSize <= GetDataSize()) {
      GetData()[extension_offset + SPL::kStartCodePrefixSize] = kExtensionStartCode;
    }

    if (!SkipLeadingHeaders(cursor)) return false;
    if (!ParsePicture(cursor, picture_header, sequence_extension.IsValid())) continue;
    // An extension that stands in for one whose start code a bit error changed wants its picture's to confirm it.
    if (spoilt && !GoesOnAsAPicture(cursor, true)) continue;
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
