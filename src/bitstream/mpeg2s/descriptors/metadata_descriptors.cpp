/*
 * Lays out the bodies of the metadata, content labeling, green and quality descriptors. Two
 * helpers hold the opening fields that several classes share, and the `Syntax` methods go on from
 * there. Codes and flags visited first choose the optional parts, so a selector must stay ahead of
 * what it selects.
 */
#include "bitstream/mpeg2s/descriptors/metadata_descriptors.h"

namespace bitstream {
namespace {

// A template over the descriptor, so it works for any class that has members of these names. Takes
// 2 bytes, or 6 when the format is 0xFFFF and the identifier follows.
void ApplicationFormat(Pass& s, auto& d) {
  s.Bits(16, FIELD(d.metadata_application_format));
  if (d.metadata_application_format == 0xFFFF) s.Bits(32, FIELD(d.metadata_application_format_identifier));
}

// Takes 4 bytes at least, and 12 when both formats hold their escape values and bring an
// identifier.
void Service(Pass& s, auto& d) {
  ApplicationFormat(s, d);
  s.Bits(8, FIELD(d.metadata_format));
  if (d.metadata_format == 0xFF) s.Bits(32, FIELD(d.metadata_format_identifier));
  s.Bits(8, FIELD(d.metadata_service_id));
}

}  // namespace

void ContentLabelingDescriptor::Syntax(Pass& s) {
  constexpr uint8_t kStc = 1, kNpt = 2, kLastReserved = 7;
  ApplicationFormat(s, *this);
  s.Bits(1, FIELD(content_reference_id_record_flag));
  s.Bits(4, FIELD(content_time_base_indicator));
  s.Reserved(3);
  if (content_reference_id_record_flag == 1) {
    s.CountedBytes(8, FIELD(content_reference_id_record_length), FIELD(content_reference_id_byte));
  }
  // Seven reserved bits and 33 bits of value make five bytes, so the pair takes ten.
  if (content_time_base_indicator == kStc || content_time_base_indicator == kNpt) {
    s.Reserved(7);
    s.Bits(33, FIELD(content_time_base_value));
    s.Reserved(7);
    s.Bits(33, FIELD(metadata_time_base_value));
  }
  if (content_time_base_indicator == kNpt) {
    s.Reserved(1);
    s.Bits(7, FIELD(contentId));
  }
  // Indicators 3 to 7 have no known layout here, so a length lets their data be passed over. 0 and
  // 8 to 15 add nothing.
  if (content_time_base_indicator > kNpt && content_time_base_indicator <= kLastReserved) {
    s.Bits(8, FIELD(time_base_association_data_length));
    s.Stuffing(time_base_association_data_length);
  }
  s.Rest(FIELD(private_data_byte));
}

void MetadataPointerDescriptor::Syntax(Pass& s) {
  constexpr uint8_t kOtherTransportStream = 1, kNotCarried = 3;
  Service(s, *this);
  s.Bits(1, FIELD(metadata_locator_record_flag));
  s.Bits(2, FIELD(MPEG_carriage_flags));
  s.Reserved(5);
  if (metadata_locator_record_flag == 1) {
    s.CountedBytes(8, FIELD(metadata_locator_record_length), FIELD(metadata_locator_record_byte));
  }
  // Carriage values 0, 1 and 2 bring the program number; 3 does not. Value 1 adds two more fields,
  // for 6 bytes in all.
  if (MPEG_carriage_flags < kNotCarried) s.Bits(16, FIELD(program_number));
  if (MPEG_carriage_flags == kOtherTransportStream) {
    s.Bits(16, FIELD(transport_stream_location));
    s.Bits(16, FIELD(transport_stream_id));
  }
  s.Rest(FIELD(private_data_byte));
}

void MetadataDescriptor::Syntax(Pass& s) {
  // The names after `kInCarousel` count on from it, as 4, 5 and 6. Values 0, 2 and 7 match no
  // branch below and add no bytes.
  enum { kHere = 1, kInCarousel = 3, kInOtherService, kReserved5, kReserved6 };
  Service(s, *this);
  s.Bits(3, FIELD(decoder_config_flags));
  s.Bits(1, FIELD(DSMCC_flag));
  s.Reserved(4);
  if (DSMCC_flag == 1) {
    s.CountedBytes(8, FIELD(service_identification_length), FIELD(service_identification_record_byte));
  }
  if (decoder_config_flags == kHere) {
    s.CountedBytes(8, FIELD(decoder_config_length), FIELD(decoder_config_byte));
  } else if (decoder_config_flags == kInCarousel) {
    s.CountedBytes(8, FIELD(dec_config_identification_record_length), FIELD(dec_config_identification_record_byte));
  } else if (decoder_config_flags == kInOtherService) {
    s.Bits(8, FIELD(decoder_config_metadata_service_id));
  } else if (decoder_config_flags == kReserved5 || decoder_config_flags == kReserved6) {
    // Only the length is kept in a member; the bytes behind it are not.
    s.Bits(8, FIELD(reserved_data_length));
    s.Stuffing(reserved_data_length);
  }
  s.Rest(FIELD(private_data_byte));
}

// Three groups of 24 bits, nine bytes in all.
void MetadataStdDescriptor::Syntax(Pass& s) {
  s.Reserved(2);
  s.Bits(22, FIELD(metadata_input_leak_rate));
  s.Reserved(2);
  s.Bits(22, FIELD(metadata_buffer_size));
  s.Reserved(2);
  s.Bits(22, FIELD(metadata_output_leak_rate));
}

// Each count has two bits, so a list holds at most three values. Two intervals and one variation
// take 1 + 4 + 1 + 2 = 8 bytes.
void GreenExtensionDescriptor::Syntax(Pass& s) {
  const Extent intervals =
      s.Count(2, FIELD(num_constant_backlight_voltage_time_intervals), constant_backlight_voltage_time_interval);
  s.Reserved(6);
  s.Values(16, FIELD(constant_backlight_voltage_time_interval), intervals);
  // This count lies behind the first list, so it cannot be visited until that list is done.
  const Extent variations = s.Count(2, FIELD(num_max_variations), max_variation);
  s.Reserved(6);
  s.Values(16, FIELD(max_variation), variations);
}

void QualityExtensionDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(field_size_bytes));
  s.Bits(8, FIELD(metric_count));
  // The region bounds the list, not `metric_count`: eight bytes left hold two codes.
  s.Values(32, FIELD(metric_code), kToEnd);
}

}  // namespace bitstream
