/*
 * Lays out two sections that carry a UTC time, one with the time alone and one that adds a
 * descriptor loop. Both check the table id first and handle the section length before the content.
 */
#include "bitstream/mpeg2s/dvb/time_sections.h"

namespace bitstream {

void TimeDateSection::Syntax(Pass& s) {
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_time_date_section));
  SiLength(s);
  // The time fills 40 bits, so the section needs at least 5 bytes.
  s.RequireGe(FIELD(section_length), "((40) / 8)", kUtcTimeBits / 8);
  s.Bits(kUtcTimeBits, FIELD(UTC_time));
}

// Length and CRC start as 0 here.
TimeOffsetSection::TimeOffsetSection(uint64_t time, uint16_t loop_length, DescriptorList loop)
    : TimeOffsetSection(0, time, loop_length, std::move(loop), 0) {}

TimeOffsetSection::TimeOffsetSection(uint16_t length, uint64_t time, uint16_t loop_length, DescriptorList loop,
                                     uint32_t crc)
    : SiSectionOf(length, 0, 0, 0, 0, crc),
      UTC_time(time),
      descriptors_length(loop_length),
      descriptors(std::move(loop)) {}

void TimeOffsetSection::Syntax(Pass& s) {
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_time_offset_section));
  SiLength(s);
  s.Bits(kUtcTimeBits, FIELD(UTC_time));
  s.Reserved(4);
  DescriptorLoop(s, 12, FIELD(descriptors_length), FIELD(descriptors), table_id);
}

}  // namespace bitstream
