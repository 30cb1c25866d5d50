// The descriptors that announce data broadcasts and application signalling (EN 300 468, EN 301 192, TS 102 809).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct DataBroadcastDescriptor : DescriptorOf<DataBroadcastDescriptor, TAG_data_broadcast_descriptor> {
  uint16_t data_broadcast_id{};
  uint8_t component_tag{};
  // Bytes in selector_byte. It is a member of its own and counts in the comparison, as text_length
  // does.
  uint8_t selector_length{};
  std::vector<uint8_t> selector_byte;
  uint32_t ISO_639_language_code{};
  uint8_t text_length{};
  std::vector<uint8_t> text;  ///< DVB text.

  DataBroadcastDescriptor() = default;
  // For building a descriptor from its content alone; the three lengths start at 0.
  DataBroadcastDescriptor(uint16_t id, uint8_t component, std::vector<uint8_t> selector, uint32_t language,
                          std::vector<uint8_t> description);
  // Stores every length as given, without checking it against the vectors.
  DataBroadcastDescriptor(uint8_t length, uint16_t id, uint8_t component, uint8_t selector_size,
                          std::vector<uint8_t> selector, uint32_t language, uint8_t text_size,
                          std::vector<uint8_t> description);

  void Syntax(Pass& s) override;
  bool operator==(const DataBroadcastDescriptor&) const = default;
};

struct DataBroadcastIdDescriptor : DescriptorOf<DataBroadcastIdDescriptor, TAG_data_broadcast_id_descriptor> {
  // The two ids whose selector is a list of application types instead of plain bytes.
  static constexpr uint16_t kMhpObjectCarousel = 0x00F0;
  static constexpr uint16_t kMhpMultiprotocolEncapsulation = 0x00F1;

  uint16_t data_broadcast_id{};
  // The selector of the two MHP ids: any number of application types.
  bool has_application_type = true;
  // Fifteen bits, so at most 0x7FFF. Used on the wire only when has_application_type is set.
  uint16_t application_type{};
  // The types from the second on; the first one is in application_type.
  std::vector<uint16_t> further_application_types;
  // With an MHP id neither Syntax nor the comparison looks at these bytes.
  std::vector<uint8_t> id_selector_byte;  ///< The selector of any other id.

  DataBroadcastIdDescriptor() = default;
  // Puts the selector into id_selector_byte, so it suits the ids that are not MHP; for those two,
  // the application type members have to be set instead.
  DataBroadcastIdDescriptor(uint8_t length, uint16_t id, std::vector<uint8_t> selector)
      : DescriptorOf(length), data_broadcast_id(id), id_selector_byte(std::move(selector)) {}

  void Syntax(Pass& s) override;
  /// Compares only the form of the selector that the id chooses.
  bool operator==(const DataBroadcastIdDescriptor& other) const;

 private:
  // Reads the current id, so the answer is of use only once data_broadcast_id holds its value.
  bool IsMhp() const {
    return data_broadcast_id == kMhpObjectCarousel || data_broadcast_id == kMhpMultiprotocolEncapsulation;
  }
};

/// The selector bytes of data_broadcast_id 0x0005 (EN 301 192, 7.2.1).
struct MultiprotocolEncapsulationInfo : SyntaxObject {
  // Three bits, 0 to 7. This object has no descriptor tag or length: it is just the 2 bytes of the
  // selector.
  uint8_t MAC_address_range{};
  uint8_t MAC_IP_mapping_flag{};
  uint8_t alignment_indicator{};
  uint8_t max_sections_per_datagram{};

  MultiprotocolEncapsulationInfo() = default;
  MultiprotocolEncapsulationInfo(uint8_t range, uint8_t mapping, uint8_t alignment, uint8_t max_sections)
      : MAC_address_range(range),
        MAC_IP_mapping_flag(mapping),
        alignment_indicator(alignment),
        max_sections_per_datagram(max_sections) {}

  void Syntax(Pass& s) override;
  bool operator==(const MultiprotocolEncapsulationInfo&) const = default;
};

/// Marks a stream as carrying application information sections.
struct ApplicationSignallingDescriptor
    : DescriptorOf<ApplicationSignallingDescriptor, TAG_application_signalling_descriptor> {
  // Takes 3 bytes on the wire, where reserved bits stand before both members.
  struct Entry {
    uint16_t application_type{};
    // Five bits, 0 to 31, so a larger version number does not fit.
    uint8_t AIT_version_number{};
    bool operator==(const Entry&) const = default;
  };

  std::vector<Entry> entries;

  ApplicationSignallingDescriptor() = default;
  // Takes length and entries separately; two entries correspond to a length of 6.
  ApplicationSignallingDescriptor(uint8_t length, std::vector<Entry> loop)
      : DescriptorOf(length), entries(std::move(loop)) {}

  void Syntax(Pass& s) override;
  bool operator==(const ApplicationSignallingDescriptor&) const = default;
};

struct TimeSliceFecIdentifierDescriptor
    : DescriptorOf<TimeSliceFecIdentifierDescriptor, TAG_time_slice_FEC_identifier_descriptor> {
  // The first byte holds this flag, mpe_fec in two bits, two reserved bits and frame_size in
  // three.
  uint8_t time_slicing{};
  uint8_t mpe_fec{};
  uint8_t frame_size{};
  uint8_t max_burst_duration{};
  // Four bits, sharing the third byte with time_slice_fec_id.
  uint8_t max_average_rate{};
  uint8_t time_slice_fec_id{};
  // All bytes after the three fixed ones; may be empty.
  std::vector<uint8_t> id_selector_byte;

  void Syntax(Pass& s) override;
  bool operator==(const TimeSliceFecIdentifierDescriptor&) const = default;
};

// The body is always 5 bytes: two 16-bit ids, then 5 bits of version and 3 of policy.
struct XaitLocationDescriptor : DescriptorOf<XaitLocationDescriptor, TAG_XAIT_location_descriptor> {
  uint16_t xait_original_network_id{};
  uint16_t xait_service_id{};
  uint8_t xait_version_number{};
  uint8_t xait_update_policy{};

  void Syntax(Pass& s) override;
  bool operator==(const XaitLocationDescriptor&) const = default;
};

// Built on DvbExtensionDescriptor, unlike the other descriptors here, and takes the full 16 bits
// of its one field.
struct XaitPidDescriptor : DescriptorOf<XaitPidDescriptor, TAG_XAIT_PID_descriptor, DvbExtensionDescriptor> {
  uint16_t xait_PID{};

  void Syntax(Pass& s) override;
  bool operator==(const XaitPidDescriptor&) const = default;
};

}  // namespace bitstream
