/*
 * Lays out, field by field, the bodies of the program association section and of the two kinds of
 * section that hold only descriptors. One Syntax method serves reading, measuring, writing and
 * visiting, because the Pass decides what a call does with a field. Section::Walk calls it after
 * the first nine header bits and handles CRC_32 itself, so each body starts with PsiLength and
 * ends with its loop. The shorter constructors are for building a section: they leave length and
 * CRC at 0 for the measuring and writing passes to fill in.
 */
#include "bitstream/mpeg2s/psi/psi_sections.h"

#include "platform/text.h"

namespace bitstream {
namespace {

/// The long header and CRC_32.
constexpr uint16_t kEmptySectionLength = 9;
// Bytes of one program entry: 16 + 3 + 13 bits make 32.
constexpr unsigned kProgramSize = 4;

}  // namespace

ProgramAssociationSection::ProgramAssociationSection(uint16_t stream_id, uint8_t version, uint8_t current,
                                                     uint8_t number, uint8_t last_number, std::vector<Program> entries)
    : ProgramAssociationSection(0, stream_id, version, current, number, last_number, std::move(entries), 0) {}

ProgramAssociationSection::ProgramAssociationSection(uint16_t length, uint16_t stream_id, uint8_t version,
                                                     uint8_t current, uint8_t number, uint8_t last_number,
                                                     std::vector<Program> entries, uint32_t crc)
    : SectionOf(length, version, current, number, last_number, crc),
      transport_stream_id(stream_id),
      programs(std::move(entries)) {}

void ProgramAssociationSection::Syntax(Pass& s) {
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_program_association_section));
  PsiLength(s);
  // Length 9 is a section without programs. Any other must have room for a whole entry, so the
  // lower bound is 9 + 4 = 13 and lengths 10 to 12 are out of range.
  if (section_length != kEmptySectionLength) {
    s.RequireRange(FIELD(section_length), "section_min", kEmptySectionLength + kProgramSize, "section_max",
                   kMaxPsiSectionLength);
  }
  s.Bits(16, FIELD(transport_stream_id));
  s.Reserved(2);
  CheckedNumbering(s);

  // Formatted only for a visiting pass. The string is a local because List gets a bare pointer
  // into it, which must stay valid during the call.
  const std::string heading = s.visiting() ? platform::Format("programs: %zu entries", programs.size()) : "";
  s.List(FIELD(programs), Fitting(kProgramSize), {.heading = heading.c_str()}, [&](Program& p) {
    p.PsiOriginInfo::Syntax(s);
    s.Bits(16, FIELD(p.program_number));
    s.Reserved(3);
    // Program 0 has the network PID in the same 13 bits, so only the reported name changes, not
    // the layout.
    const char* name = p.program_number == 0 ? "network_PID" : "p.program_map_PID";
    s.Bits(13, name, p.program_map_PID);
    // The upper bound leaves out 0x1FFF, the PID of null packets.
    s.RequireRange(name, p.program_map_PID, FIELD(0x0010), FIELD(0x1FFE));
  });
}

template <uint8_t kTableId>
DescriptorSection<kTableId>::DescriptorSection(uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                                               DescriptorList loop)
    : DescriptorSection(0, version, current, number, last_number, std::move(loop), 0) {}

template <uint8_t kTableId>
DescriptorSection<kTableId>::DescriptorSection(uint16_t length, uint8_t version, uint8_t current, uint8_t number,
                                               uint8_t last_number, DescriptorList loop, uint32_t crc)
    : SectionOf<DescriptorSection, kTableId>(length, version, current, number, last_number, crc),
      descriptors(std::move(loop)) {}

template <uint8_t kTableId>
void DescriptorSection<kTableId>::Syntax(Pass& s) {
  const char* id_name = kTableId == TABLE_ID_conditional_access_section ? "TABLE_ID_conditional_access_section"
                                                                        : "TABLE_ID_TS_description_section";
  // The base class depends on the template parameter, so inherited members are found only through
  // this->.
  s.RequireEq("table_id", this->table_id, id_name, kTableId);
  this->PsiLength(s);
  s.RequireRange("section_length", this->section_length, "((18+5+1+8+8+32) / 8)", kEmptySectionLength, "1021",
                 kMaxPsiSectionLength);
  s.Reserved(18);
  this->CheckedNumbering(s);
  DescriptorLoop(s, FIELD(descriptors), this->table_id);
}

// The member definitions are in this file, so the two instantiations that other files link to have
// to be made here.
template struct DescriptorSection<TABLE_ID_conditional_access_section>;
template struct DescriptorSection<TABLE_ID_TS_description_section>;

}  // namespace bitstream
