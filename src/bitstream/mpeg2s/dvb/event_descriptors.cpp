/*
 * Lays out the descriptors that describe an event, its content and its ratings. Texts carry their
 * own length bytes, while entries of fixed size fill the descriptor, and some layouts also check
 * values or lengths.
 */
#include "bitstream/mpeg2s/dvb/event_descriptors.h"

namespace bitstream {

void ShortEventDescriptor::Syntax(Pass& s) {
  s.Bits(24, FIELD(ISO_639_language_code));
  s.CountedText(8, FIELD(name_length), FIELD(name));
  s.CountedText(8, FIELD(text_length), FIELD(text));
}

void ExtendedEventDescriptor::Syntax(Pass& s) {
  s.Bits(4, FIELD(descriptor_number));
  s.Bits(4, FIELD(last_descriptor_number));
  // Needs both numbers, so it follows them: 2 of 3 passes, 3 of 2 fails.
  s.RequireLe(FIELD(descriptor_number), FIELD(last_descriptor_number));
  s.Bits(24, FIELD(ISO_638_language_code));
  {
    // The braces close this region before text_length, which lies outside the item loop. An item
    // with texts of 5 and 10 bytes uses 17 of length_of_items.
    const Pass::Region loop = s.Length(8, FIELD(length_of_items));
    s.List(FIELD(items), kToEnd, {.item = "item"}, [&](Item& item) {
      s.CountedText(8, FIELD(item.item_description_length), FIELD(item.item_description));
      s.CountedText(8, FIELD(item.item_length), FIELD(item.item_char));
    });
  }
  s.CountedText(8, FIELD(text_length), FIELD(text));
}

// EN 300 468 lets the lists of this descriptor and the next be empty, though not shorter than one entry.
void ContentDescriptor::Syntax(Pass& s) {
  if (descriptor_length != 0) RequireLength(s, "content_nibble_size", ContentNibble::kSize);
  // An entry is 4+4+8 bits, so a length of 4 gives two.
  s.List(FIELD(content_nibbles), Fitting(ContentNibble::kSize), [&](ContentNibble& nibble) {
    s.Bits(4, FIELD(nibble.content_nibble_level_1));
    s.Bits(4, FIELD(nibble.content_nibble_level_2));
    s.Bits(8, FIELD(nibble.user_byte));
  });
}

void ParentalRatingDescriptor::Syntax(Pass& s) {
  if (descriptor_length != 0) RequireLength(s, "entry_size", Rating::kSize);
  // An entry is 24+8 bits, 4 bytes.
  s.List(FIELD(ratings), Fitting(Rating::kSize), [&](Rating& entry) {
    s.Bits(24, FIELD(entry.country_code));
    s.Bits(8, FIELD(entry.rating));
  });
}

void PdcDescriptor::Syntax(Pass& s) {
  // These four bits must all be ones; with the 20-bit label they make 3 bytes.
  s.RequireEq("reserved", s.Reserved(4), "ones", 0xF);
  s.Bits(20, FIELD(programme_identification_label));
}

}  // namespace bitstream
