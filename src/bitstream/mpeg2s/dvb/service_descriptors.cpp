/*
 * Lays down the payload of the descriptors that list, restrict, identify or relocate services.
 * Each Syntax serves every kind of pass, so the order of its calls is the order of the bits, and
 * FIELD hands over a member along with its name. Lists carry no count and end with the descriptor.
 */
#include "bitstream/mpeg2s/dvb/service_descriptors.h"

namespace bitstream {

void ServiceListDescriptor::Syntax(Pass& s) {
  // The count follows from the length: 9 bytes at 3 per entry give 3 services.
  s.List(FIELD(entries), Fitting(Entry::kSize), [&](Entry& entry) {
    s.Bits(16, FIELD(entry.service_id));
    s.Bits(8, FIELD(entry.service_type));
  });
}

void CountryAvailabilityDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(country_availability_flag));
  s.Reserved(7);
  s.Values(24, FIELD(country_codes), kToEnd);
}

void ServiceAvailabilityDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(availability_flag));
  s.Reserved(7);
  s.Values(16, FIELD(cell_id), kToEnd);
}

void CaIdentifierDescriptor::Syntax(Pass& s) {
  // An empty descriptor skips the check against the 2 bytes of an id.
  if (descriptor_length != 0) RequireLength(s, "((16) / 8)", 2);
  s.Values(16, FIELD(CA_system_id), kToEnd);
}

void ServiceIdentifierDescriptor::Syntax(Pass& s) {
  s.Rest(FIELD(textual_service_identifier_byte));
  // JSON gives only the bytes, so the length is taken from them, after Rest has filled the vector.
  if (s.reading_json()) descriptor_length = static_cast<uint8_t>(textual_service_identifier_byte.size());
}

void TelephoneDescriptor::Syntax(Pass& s) {
  s.Reserved(2);
  s.Bits(1, FIELD(foreign_availability));
  s.Bits(5, FIELD(connection_type));
  s.Reserved(1);
  // All five lengths precede the first string, so each Extent is kept until its string's turn. The
  // widths cap the strings at 3, 7, 3, 7 and 15 bytes.
  const Extent prefix_size = s.Count(2, FIELD(country_prefix_length), country_prefix);
  const Extent international_size = s.Count(3, FIELD(international_area_code_length), international_area_code);
  const Extent operator_size = s.Count(2, FIELD(operator_code_length), operator_code);
  s.Reserved(1);
  const Extent national_size = s.Count(3, FIELD(national_area_code_length), national_area_code);
  const Extent core_size = s.Count(4, FIELD(core_number_length), core_number);
  s.Bytes(FIELD(country_prefix), prefix_size);
  s.Bytes(FIELD(international_area_code), international_size);
  s.Bytes(FIELD(operator_code), operator_size);
  s.Bytes(FIELD(national_area_code), national_size);
  s.Bytes(FIELD(core_number), core_size);
}

// The network id goes ahead of the transport stream id here, the reverse of the order in
// RunningStatusSection.
void ServiceMoveDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(new_original_network_id));
  s.Bits(16, FIELD(new_transport_stream_id));
  s.Bits(16, FIELD(new_service_id));
}

void ServiceRelocatedDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(old_original_network_id));
  s.Bits(16, FIELD(old_transport_stream_id));
  s.Bits(16, FIELD(old_service_id));
}

}  // namespace bitstream
