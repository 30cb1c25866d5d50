/*
 * Runs one pass over a whole codestream: five mandatory segments, the optional ones, the data,
 * then the end marker. The picture header must come before the data because a read sizes them from
 * its `Lcod`, while a measuring pass computes `Lcod` last.
 */
#include "bitstream/jpegxs/codestream.h"

#include <initializer_list>

namespace bitstream::jpegxs {

void Codestream::Syntax(Pass& s) {
  const uint64_t start = s.BitPosition();
  for (Segment* segment : std::initializer_list<Segment*>{&start_of_codestream, &capabilities, &picture_header,
                                                          &component_table, &weights_table}) {
    segment->Syntax(s, *this);
  }
  for (OptionalSegment* segment :
       std::initializer_list<OptionalSegment*>{&nonlinearity, &cwd, &cts, &crg, &extension}) {
    if (s.reading()) {
      // Peeking consumes nothing, so a marker that does not match is left for the next candidate
      // or for `data`.
      segment->present = s.ok() && s.BytesLeft() >= kMarkerSize && PeekBits(s.context(), 16) == segment->code();
    }
    if (segment->present) segment->Syntax(s, *this);
  }
  if (!picture_header.Lcod_signalled) s.Fail(kNotImplemented);

  if (s.reading()) {
    ReadData(s, start);
  } else if (!s.visiting()) {
    s.Rest(FIELD(data));
  }
  end_of_codestream.Syntax(s, *this);

  if (!s.measuring() || !s.ok()) return;
  const uint64_t size = (s.BitPosition() - start) / 8;
  if (size > UINT32_MAX) return s.Fail(kBadData);
  picture_header.Lcod = static_cast<uint32_t>(size);
}

void Codestream::ReadData(Pass& s, uint64_t start_bit) {
  if (!s.ok()) return;
  const uint64_t framing = (s.BitPosition() - start_bit) / 8 + kMarkerSize;
  if (picture_header.Lcod < framing) return s.Fail(kBadData);
  // With 100 bytes of header segments, `framing` is 102, and an `Lcod` of 500 leaves 398 bytes of
  // data.
  const size_t size = picture_header.Lcod - framing;
  if (size + kMarkerSize > s.BytesLeft()) return s.Fail(kNotEnoughData);
  if (data.capacity() > 0) return s.Bytes(FIELD(data), size);
  s.Stuffing(size);
}

}  // namespace bitstream::jpegxs
