// The application information table, which lists the interactive applications of a service (ETSI TS 102 809, 5.3.4).
#pragma once

#include "bitstream/mpeg2s/ait/application_identity.h"
#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

// One section of the table: descriptors common to its applications, then the applications, each
// with descriptors of its own.
struct ApplicationInformationSection
    : SectionOf<ApplicationInformationSection, TABLE_ID_application_information_section> {
  struct Application {
    ApplicationIdentifier application_identifier{};
    // Tells the receiver what to do with the application, such as start or stop it. Kept as coded,
    // without a check of the value.
    uint8_t application_control_code{};
    // Bytes, not descriptors; coded in 12 bits, so at most 4095.
    uint16_t application_descriptor_loop_length{};
    DescriptorList descriptors{};
    bool operator==(const Application& other) const;
  };

  uint8_t test_application_flag{};
  // Coded in 15 bits; a value above 0x7FFF does not fit.
  uint16_t application_type{};
  uint16_t common_descriptors_length{};
  DescriptorList descriptors;
  uint16_t application_loop_length{};
  std::vector<Application> applications;

  ApplicationInformationSection() = default;
  // For a section built from its contents: the lengths and the CRC start at 0.
  ApplicationInformationSection(uint8_t version, uint8_t current, uint8_t number, uint8_t last_number, uint8_t test,
                                uint16_t type, DescriptorList common, std::vector<Application> entries);
  ApplicationInformationSection(uint16_t length, uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                                uint8_t test, uint16_t type, uint16_t common_length, DescriptorList common,
                                uint16_t loop_length, std::vector<Application> entries, uint32_t crc);

  void Syntax(Pass& s) override;
  /// Descriptor lists by `AitDescriptorListEqual`.
  bool operator==(const ApplicationInformationSection& other) const;

 private:
  // Tells the base that a CRC closes the section, which is why `Syntax` has no field for it.
  bool HasCrc() const override { return true; }
};

}  // namespace bitstream
