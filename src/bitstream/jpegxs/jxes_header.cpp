/*
 * Codes the 30 bytes of the frame header in order and, after a successful read, splits two packed
 * words into their parts. Other passes use the packed words alone, so a change to an unpacked part
 * does not reach the output.
 */
#include "bitstream/jpegxs/jxes_header.h"

#include "bitstream/common/log_sources.h"
#include "bitstream/jpegxs/segments.h"

namespace bitstream {

void JxesHeader::Syntax(Pass& s) {
  s.LogAs(log_sources::kJpegxsHeaders);
  const ScopeGuard scope = s.Scope("jxes_header");
  s.Bits(32, FIELD(jxes_length));
  s.Bits(32, FIELD(jxes_box_code));
  s.RequireEq(FIELD(jxes_box_code), FIELD(JXES_BOX_CODE));
  s.Bits(32, FIELD(brat));
  s.Bits(32, FIELD(frat));
  s.Bits(16, FIELD(schar));
  s.Bits(16, FIELD(Ppih));
  s.Bits(16, FIELD(Plev));
  s.Bits(8, FIELD(color_primaries));
  s.Bits(8, FIELD(transfer_characteristics));
  s.Bits(8, FIELD(matrix_coefficients));
  s.Bits(1, FIELD(video_full_range_flag));
  s.Reserved(7, 0);
  s.Bits(32, FIELD(tcod));
  if (!s.reading() || !s.ok()) return;
  if (!Unpack()) return s.Fail(kBadData);
  parsed = true;
}

bool JxesHeader::Unpack() {
  constexpr uint32_t kFratReserved = 0x00FF0000;
  constexpr uint16_t kScharReserved = 0x7F00;

  // A `frat` of 0x4200001E gives interlace mode 1, rate code 2 and numerator 30.
  interlace_mode = frat >> 30;
  frame_rate_code = frat >> 24 & 0x3F;
  frame_rate_numerator = frat & 0xFFFF;
  if ((frat & kFratReserved) || frame_rate_numerator == 0) return false;

  schar_valid = schar >> 15;
  schar_upper = schar >> 4 & 0xF;
  sampling_code = schar & 0xF;
  // Without the valid bit the whole word must be 0; with it, 0x8001 gives sampling code 1.
  return schar_valid ? !(schar & kScharReserved) && sampling_code <= kMaxSamplingCode : schar == 0;
}

}  // namespace bitstream
