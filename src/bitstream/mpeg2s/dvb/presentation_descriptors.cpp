#include "bitstream/mpeg2s/dvb/presentation_descriptors.h"

namespace bitstream {

void ImageIconDescriptor::Syntax(Pass& s) {
  constexpr uint8_t kInline = 0, kByUrl = 1;
  s.Bits(4, FIELD(descriptor_number));
  s.Bits(4, FIELD(last_descriptor_number));
  s.Reserved(5);
  s.Bits(3, FIELD(icon_id));
  if (descriptor_number == 0) {
    s.Bits(2, FIELD(icon_transport_mode));
    s.Bits(1, FIELD(position_flag));
    if (position_flag == 1) {
      s.Bits(3, FIELD(coordinate_system));
      s.Reserved(2);
      s.Bits(12, FIELD(icon_horizontal_origin));
      s.Bits(12, FIELD(icon_vertical_origin));
    }
    s.Align();
    s.CountedBytes(8, FIELD(icon_type_length), FIELD(icon_type));
    if (icon_transport_mode == kByUrl) s.CountedBytes(8, FIELD(url_length), FIELD(url));
    if (icon_transport_mode != kInline) return;
  }
  s.CountedBytes(8, FIELD(icon_data_length), FIELD(icon_data));
}

void MessageDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(message_id));
  s.Bits(24, FIELD(ISO_639_language_code));
  s.Text(FIELD(text), kToEnd);
}

void UriLinkageDescriptor::Syntax(Pass& s) {
  constexpr uint8_t kLastPolled = 1;
  s.Bits(8, FIELD(uri_linkage_type));
  s.CountedBytes(8, FIELD(uri_length), FIELD(uri));
  if (uri_linkage_type <= kLastPolled) s.Bits(16, FIELD(min_polling_interval));
  s.Rest(FIELD(private_data_byte));
}

}  // namespace bitstream
