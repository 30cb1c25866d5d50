// What the service information sections of EN 300 468, 5.2 and 7.1, have in common.
#pragma once

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

/// A Modified Julian Date of 16 bits and six BCD digits hhmmss (annex C), held as one number.
inline constexpr unsigned kUtcTimeBits = 40;

/// The direct base of such a section. Its table fixes whether it has a CRC, whatever the indicator is set to.
template <class Derived, uint8_t kTableId, uint8_t kSyntaxIndicator = 1, bool kHasCrc = kSyntaxIndicator != 0>
struct SiSectionOf : SectionOf<Derived, kTableId, kSyntaxIndicator> {
  using SectionOf<Derived, kTableId, kSyntaxIndicator>::SectionOf;
  bool operator==(const SiSectionOf&) const = default;

 protected:
  /// Requires the table's section_syntax_indicator, then carries three reserved bits and section_length.
  void SiLength(Pass& s) {
    s.RequireEq("section_syntax_indicator", this->section_syntax_indicator, kSyntaxIndicator ? "1" : "0",
                kSyntaxIndicator);
    s.Reserved(3);
    s.Bits(12, "section_length", this->section_length);
  }

  /// The long header from table_id_extension, which each table names differently, to last_section_number.
  void LongHeader(Pass& s, const char* name, uint16_t& table_id_extension) {
    s.Bits(16, name, table_id_extension);
    s.Reserved(2);
    this->CheckedNumbering(s);
  }

  /// The descriptors that end a loop entry, behind their 12-bit length. Text heads them with `name`, prefix and all.
  void EntryDescriptors(Pass& s, const char* length_name, uint16_t& length, const char* name,
                        DescriptorList& descriptors, const char* json_name = "descriptors") const {
    s.LogAs(log_sources::kMpeg2sSections, "operator ()");
    DescriptorLoop(s, 12, length_name, length, json_name, descriptors, this->table_id, name);
    s.LogAs(log_sources::kMpeg2sSections);
  }

 private:
  bool HasCrc() const override { return kHasCrc; }
};

}  // namespace bitstream
