// Which services there are, and where and how they can be reached (EN 300 468, 6.2 and 6.4).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct ServiceListDescriptor : DescriptorOf<ServiceListDescriptor, TAG_service_list_descriptor> {
  struct Entry {
    static constexpr unsigned kSize = 3;

    uint16_t service_id{};
    uint8_t service_type{};
    bool operator==(const Entry&) const = default;
  };

  std::vector<Entry> entries;

  ServiceListDescriptor() = default;
  ServiceListDescriptor(uint8_t length, std::vector<Entry> services)
      : DescriptorOf(length), entries(std::move(services)) {}

  void Syntax(Pass& s) override;
  bool operator==(const ServiceListDescriptor&) const = default;
};

/// The countries that a service is meant for or, with the flag 0, not meant for.
struct CountryAvailabilityDescriptor
    : DescriptorOf<CountryAvailabilityDescriptor, TAG_country_availability_descriptor> {
  uint8_t country_availability_flag{};
  std::vector<uint32_t> country_codes;

  CountryAvailabilityDescriptor() = default;
  CountryAvailabilityDescriptor(uint8_t length, uint8_t available, std::vector<uint32_t> countries)
      : DescriptorOf(length), country_availability_flag(available), country_codes(std::move(countries)) {}

  void Syntax(Pass& s) override;
  bool operator==(const CountryAvailabilityDescriptor&) const = default;
};

/// The cells of a terrestrial network that carry a service or, with the flag 0, do not.
struct ServiceAvailabilityDescriptor
    : DescriptorOf<ServiceAvailabilityDescriptor, TAG_service_availability_descriptor> {
  uint8_t availability_flag{};
  std::vector<uint16_t> cell_id;

  void Syntax(Pass& s) override;
  bool operator==(const ServiceAvailabilityDescriptor&) const = default;
};

/// The conditional access systems of a bouquet, a service or an event.
struct CaIdentifierDescriptor : DescriptorOf<CaIdentifierDescriptor, TAG_CA_identifier_descriptor> {
  std::vector<uint16_t> CA_system_id;

  CaIdentifierDescriptor() = default;
  CaIdentifierDescriptor(uint8_t length, std::vector<uint16_t> systems)
      : DescriptorOf(length), CA_system_id(std::move(systems)) {}

  void Syntax(Pass& s) override;
  bool operator==(const CaIdentifierDescriptor&) const = default;
};

/// A host name that identifies a service (ETSI TS 102 812).
struct ServiceIdentifierDescriptor : DescriptorOf<ServiceIdentifierDescriptor, TAG_service_identifier_descriptor> {
  std::vector<uint8_t> textual_service_identifier_byte;

  void Syntax(Pass& s) override;
  bool operator==(const ServiceIdentifierDescriptor&) const = default;
};

/// A number for the return channel, in ISO/IEC 8859-1 characters.
struct TelephoneDescriptor : DescriptorOf<TelephoneDescriptor, TAG_telephone_descriptor> {
  uint8_t foreign_availability{};
  uint8_t connection_type{};
  uint8_t country_prefix_length{};
  uint8_t international_area_code_length{};
  uint8_t operator_code_length{};
  uint8_t national_area_code_length{};
  uint8_t core_number_length{};
  std::vector<uint8_t> country_prefix;
  std::vector<uint8_t> international_area_code;
  std::vector<uint8_t> operator_code;
  std::vector<uint8_t> national_area_code;
  std::vector<uint8_t> core_number;

  void Syntax(Pass& s) override;
  bool operator==(const TelephoneDescriptor&) const = default;
};

/// Where a service is about to go.
struct ServiceMoveDescriptor : DescriptorOf<ServiceMoveDescriptor, TAG_service_move_descriptor> {
  uint16_t new_original_network_id{};
  uint16_t new_transport_stream_id{};
  uint16_t new_service_id{};

  void Syntax(Pass& s) override;
  bool operator==(const ServiceMoveDescriptor&) const = default;
};

/// Where a service has come from.
struct ServiceRelocatedDescriptor
    : DescriptorOf<ServiceRelocatedDescriptor, TAG_service_relocated_descriptor, DvbExtensionDescriptor> {
  uint16_t old_original_network_id{};
  uint16_t old_transport_stream_id{};
  uint16_t old_service_id{};

  void Syntax(Pass& s) override;
  bool operator==(const ServiceRelocatedDescriptor&) const = default;
};

}  // namespace bitstream
