// The program association, conditional access and transport stream description sections (ISO/IEC 13818-1, 2.4.4).
// Twin, for the PAT, of spl/ts/psi_tables.h: that one reads what the demultiplexer needs, this one the whole syntax
// to print and write.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/psi/psi_origin_info.h"
#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

struct ProgramAssociationSection : SectionOf<ProgramAssociationSection, TABLE_ID_program_association_section> {
  struct Program : PsiOriginInfo {
    uint16_t program_number{};
    uint16_t program_map_PID{};  ///< The network PID if `program_number` is 0.

    Program() = default;
    Program(uint16_t number, uint16_t pid) : program_number(number), program_map_PID(pid) {}
    bool operator==(const Program&) const = default;
  };

  uint16_t transport_stream_id{};
  std::vector<Program> programs;

  ProgramAssociationSection() = default;
  ProgramAssociationSection(uint16_t stream_id, uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                            std::vector<Program> entries);
  ProgramAssociationSection(uint16_t length, uint16_t stream_id, uint8_t version, uint8_t current, uint8_t number,
                            uint8_t last_number, std::vector<Program> entries, uint32_t crc);

  void Syntax(Pass& s) override;
  bool operator==(const ProgramAssociationSection&) const = default;
};

/// A section that holds nothing but descriptors.
template <uint8_t kTableId>
struct DescriptorSection : SectionOf<DescriptorSection<kTableId>, kTableId> {
  DescriptorList descriptors;

  DescriptorSection() = default;
  DescriptorSection(uint8_t version, uint8_t current, uint8_t number, uint8_t last_number, DescriptorList loop);
  DescriptorSection(uint16_t length, uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                    DescriptorList loop, uint32_t crc);

  void Syntax(Pass& s) override;
  bool operator==(const DescriptorSection&) const = default;

 private:
  bool HasCrc() const override { return true; }
};

using CA_section = DescriptorSection<TABLE_ID_conditional_access_section>;
using TsDescriptionSection = DescriptorSection<TABLE_ID_TS_description_section>;

}  // namespace bitstream
