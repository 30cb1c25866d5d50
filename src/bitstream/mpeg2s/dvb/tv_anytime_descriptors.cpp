/*
 * Lays out the descriptors for content references. Their lists and byte runs extend to the end of
 * the descriptor, unless an entry counts its own bytes.
 */
#include "bitstream/mpeg2s/dvb/tv_anytime_descriptors.h"

namespace bitstream {

void DefaultAuthorityDescriptor::Syntax(Pass& s) {
  s.Rest(FIELD(default_authority_byte));
  if (s.reading_json()) descriptor_length = static_cast<uint8_t>(default_authority_byte.size());
}

void TvaIdDescriptor::Syntax(Pass& s) {
  // An entry takes 16 + 5 + 3 = 24 bits, the 3 bytes of kSize.
  s.List(FIELD(tva_loop), Fitting(Entry::kSize), [&](Entry& entry) {
    s.Bits(16, FIELD(entry.tva_id));
    s.Reserved(5);
    s.Bits(3, FIELD(entry.running_status));
  });
}

void ContentIdentifierDescriptor::Crid::Syntax(Pass& s) {
  s.Bits(6, FIELD(crid_type));
  s.Bits(2, FIELD(crid_location));
  // The location must be known first, as it selects inline bytes, a 16-bit reference or neither.
  if (crid_location == kInDescriptor) {
    s.CountedBytes(8, FIELD(crid_length), FIELD(crid_byte));
  } else if (!s.visiting()) {
    crid_length = 0;
    crid_byte.clear();
  }
  if (crid_location == kInContentIdentifierTable) s.Bits(16, FIELD(crid_ref));
}

void ContentIdentifierDescriptor::Syntax(Pass& s) { s.List(FIELD(crid_loop), kToEnd, {.item = "crid"}); }

}  // namespace bitstream
