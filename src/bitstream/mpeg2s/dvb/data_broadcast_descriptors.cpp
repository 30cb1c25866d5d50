/*
 * Lays out the descriptors for data broadcasts, application signalling and the related stream
 * parameters. Each Syntax gives the fields in wire order for every kind of pass. The data
 * broadcast id descriptor is the one whose layout depends on its content: the id is taken first
 * and then chooses between plain selector bytes and a list of application types, and its
 * comparison follows the same choice.
 */
#include "bitstream/mpeg2s/dvb/data_broadcast_descriptors.h"

namespace bitstream {

// Delegates with 0 for the descriptor, selector and text lengths, which the caller does not
// supply.
DataBroadcastDescriptor::DataBroadcastDescriptor(uint16_t id, uint8_t component, std::vector<uint8_t> selector,
                                                 uint32_t language, std::vector<uint8_t> description)
    : DataBroadcastDescriptor(0, id, component, 0, std::move(selector), language, 0, std::move(description)) {}

DataBroadcastDescriptor::DataBroadcastDescriptor(uint8_t length, uint16_t id, uint8_t component, uint8_t selector_size,
                                                 std::vector<uint8_t> selector, uint32_t language, uint8_t text_size,
                                                 std::vector<uint8_t> description)
    : DescriptorOf(length),
      data_broadcast_id(id),
      component_tag(component),
      selector_length(selector_size),
      selector_byte(std::move(selector)),
      ISO_639_language_code(language),
      text_length(text_size),
      text(std::move(description)) {}

void DataBroadcastDescriptor::Syntax(Pass& s) {
  // Set before the first field so that it covers the counted parts too. With empty selector and
  // text the body is 2+1+1+3+1 = 8 bytes.
  s.OnOverrun(kNotEnoughData);
  s.Bits(16, FIELD(data_broadcast_id));
  s.Bits(8, FIELD(component_tag));
  s.CountedBytes(8, FIELD(selector_length), FIELD(selector_byte));
  s.Bits(24, FIELD(ISO_639_language_code));
  s.CountedText(8, FIELD(text_length), FIELD(text));
}

void DataBroadcastIdDescriptor::Syntax(Pass& s) {
  RequireLength(s, "((16) / 8)", 2);
  s.Bits(16, FIELD(data_broadcast_id));
  // IsMhp looks at the member, so this test must come after the id has been taken.
  if (!IsMhp()) return s.Rest(FIELD(id_selector_byte));

  // Both the first type and the later ones go through here, under one name. An entry is 1+15 bits,
  // 2 bytes.
  const auto entry = [&](uint16_t& type) {
    s.Reserved(1);
    s.Bits(15, "application_type", type);
  };
  // The first type may be missing. A selector of 6 bytes gives one type here and two in the
  // further list; an empty one gives none.
  if (s.Present(has_application_type, "application_type", 2)) entry(application_type);
  // While filling, the list is still to be built, so its being empty says nothing; in other passes
  // an empty list is left out.
  if (s.filling() || !further_application_types.empty()) s.List(FIELD(further_application_types), Fitting(2), entry);
}

bool DataBroadcastIdDescriptor::operator==(const DataBroadcastIdDescriptor& other) const {
  if (!Descriptor::operator==(other) || data_broadcast_id != other.data_broadcast_id) return false;
  // The ids are equal by now, so asking this object settles the form for both.
  if (!IsMhp()) return id_selector_byte == other.id_selector_byte;
  return has_application_type == other.has_application_type && application_type == other.application_type &&
         further_application_types == other.further_application_types;
}

void MultiprotocolEncapsulationInfo::Syntax(Pass& s) {
  s.Bits(3, FIELD(MAC_address_range));
  s.Bits(1, FIELD(MAC_IP_mapping_flag));
  s.Bits(1, FIELD(alignment_indicator));
  s.Reserved(3);
  s.Bits(8, FIELD(max_sections_per_datagram));
}

void ApplicationSignallingDescriptor::Syntax(Pass& s) {
  // An entry is 1+15+3+5 bits, 3 bytes; a body of 6 bytes holds two.
  s.List(FIELD(entries), Fitting(3), [&](Entry& entry) {
    s.Reserved(1);
    s.Bits(15, FIELD(entry.application_type));
    s.Reserved(3);
    s.Bits(5, FIELD(entry.AIT_version_number));
  });
}

void TimeSliceFecIdentifierDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  // The fields down to time_slice_fec_id take 24 bits, and whatever follows these 3 bytes is
  // selector.
  s.Bits(1, FIELD(time_slicing));
  s.Bits(2, FIELD(mpe_fec));
  s.Reserved(2);
  s.Bits(3, FIELD(frame_size));
  s.Bits(8, FIELD(max_burst_duration));
  s.Bits(4, FIELD(max_average_rate));
  s.Bits(4, FIELD(time_slice_fec_id));
  s.Rest(FIELD(id_selector_byte));
}

void XaitLocationDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  s.Bits(16, FIELD(xait_original_network_id));
  s.Bits(16, FIELD(xait_service_id));
  s.Bits(5, FIELD(xait_version_number));
  s.Bits(3, FIELD(xait_update_policy));
}

void XaitPidDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  s.Bits(16, FIELD(xait_PID));
}

}  // namespace bitstream
