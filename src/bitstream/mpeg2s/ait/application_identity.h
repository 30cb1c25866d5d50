// The identifier and the profile of an application, which the AIT and its descriptors share (ETSI TS 102 809, 5.2).
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

struct ApplicationIdentifier : SyntaxObject {
  static constexpr unsigned kSize = 6;

  uint32_t organization_id{};
  uint16_t application_id{};

  ApplicationIdentifier() = default;
  ApplicationIdentifier(uint32_t organization, uint16_t application)
      : organization_id(organization), application_id(application) {}

  /// Puts the fields in a JSON object of their own; an element of an array calls `Syntax` instead.
  void Walk(Pass& s) override;
  void Syntax(Pass& s) override;
  bool operator==(const ApplicationIdentifier&) const = default;
};

struct ApplicationProfile : SyntaxObject {
  static constexpr unsigned kSize = 5;

  uint16_t application_profile{};
  uint8_t version_major{};
  uint8_t version_minor{};
  uint8_t version_micro{};

  ApplicationProfile() = default;
  ApplicationProfile(uint16_t profile, uint8_t major_version, uint8_t minor_version, uint8_t micro_version)
      : application_profile(profile),
        version_major(major_version),
        version_minor(minor_version),
        version_micro(micro_version) {}

  void Syntax(Pass& s) override;
  bool operator==(const ApplicationProfile&) const = default;
};

}  // namespace bitstream
