// The two sections that stand in for all other service information in a partial transport stream (EN 300 468, 7.1).
#pragma once

#include "bitstream/mpeg2s/dvb/si_section.h"

namespace bitstream {

/// The DIT.
struct DiscontinuityInformationSection
    : SiSectionOf<DiscontinuityInformationSection, TABLE_ID_discontinuity_information_section, 0> {
  uint8_t transition_flag{};

  void Syntax(Pass& s) override;
  bool operator==(const DiscontinuityInformationSection&) const = default;
};

/// The SIT.
struct SelectionInformationSection : SiSectionOf<SelectionInformationSection, TABLE_ID_selection_information_section> {
  struct Service {
    uint16_t service_id{};
    uint8_t running_status{};
    uint16_t service_descriptors_length{};
    DescriptorList descriptors;
    bool operator==(const Service&) const = default;
  };

  uint16_t transmission_info_descriptors_length{};
  DescriptorList descriptors;
  std::vector<Service> services;

  SelectionInformationSection() = default;
  SelectionInformationSection(uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                              DescriptorList loop, std::vector<Service> entries, uint32_t crc);

  /// One service from the cursor on, its descriptors scoped by this section's table_id.
  Result ReadService(BitstreamContext& context, Service& service) const;
  /// One service alone, in the scope "service", as the section's Visit shows each.
  Result VisitService(BitstreamContext& context, Service& service) const;

  void Syntax(Pass& s) override;
  bool operator==(const SelectionInformationSection&) const = default;

 private:
  void ServiceSyntax(Pass& s, Service& service) const;
};

}  // namespace bitstream
