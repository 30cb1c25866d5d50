/*
 * Reads a ProRes frame within the bounds of its own size field, then locates what is left behind
 * the last picture as stuffing. Read sets the bounds, and Syntax goes through the parts.
 */
#include "bitstream/prores/frame.h"
#include "bitstream/common/log_sources.h"

#include <algorithm>

namespace bitstream {

Result ProResFrame::Read(BitstreamContext& context) {
  // Peeked, so Syntax still reads the field itself. A size of 3 is raised to 8, to leave room for
  // the prefix.
  const uint64_t size = std::max<uint64_t>(PeekBits(context, 32), kPrefixSize);
  if (size > BytesLeft(context)) return SyntaxObject::Read(context);
  BitstreamContext frame = context;
  frame.end = frame.cursor + size;
  const Result result = SyntaxObject::Read(frame);
  frame.end = context.end;
  context = frame;
  // The whole frame was there, so running out of data means that its parts exceed frame_size.
  return result == kNotEnoughData ? kBadData : result;
}

void ProResFrame::Syntax(Pass& s) {
  s.LogAs(log_sources::kProresHeaders);
  const uint64_t start = s.BitPosition();
  uint32_t frame_identifier = kIdentifier;
  s.Bits(32, FIELD(frame_size));
  s.Bits(32, FIELD(frame_identifier));
  s.RequireEq(FIELD(frame_identifier), "0x69637066", kIdentifier);
  s.Nested(frame_header);
  SetParent(s.context(), kProResFrameHeaderSlot, &frame_header);

  uint64_t used = uint64_t{kPrefixSize} + frame_header.frame_header_size;
  const NodeGuard array = s.Node("pictures", NodeKind::kFlatArray);
  for (ProResPicture& picture : std::span(pictures).first(frame_header.HasTwoPictures() ? 2 : 1)) {
    const NodeGuard element = s.Node("");
    s.Nested(picture);
    used += picture.picture_header.picture_size;
    if (s.reading() && used > frame_size) s.Fail(kBadData);
  }
  if (!s.ok() || IsPrinting(s)) return;
  stuffing_offset = used;
  stuffing_size = frame_size - std::min<uint64_t>(used, frame_size);
  SkipToProResEnd(s, start, frame_size);
}

}  // namespace bitstream
