// The time and date section and the time offset section (EN 300 468, 5.2.5 and 5.2.6).
#pragma once

#include "bitstream/mpeg2s/dvb/si_section.h"

namespace bitstream {

/// The TDT.
struct TimeDateSection : SiSectionOf<TimeDateSection, TABLE_ID_time_date_section, 0> {
  uint64_t UTC_time{};  ///< See `kUtcTimeBits`.

  TimeDateSection() = default;
  explicit TimeDateSection(uint64_t time) : UTC_time(time) {}
  TimeDateSection(uint16_t length, uint64_t time) : SiSectionOf(length), UTC_time(time) {}

  void Syntax(Pass& s) override;
  bool operator==(const TimeDateSection&) const = default;
};

/// The TOT: a short header, yet a CRC.
struct TimeOffsetSection : SiSectionOf<TimeOffsetSection, TABLE_ID_time_offset_section, 0, true> {
  uint64_t UTC_time{};  ///< See `kUtcTimeBits`.
  uint16_t descriptors_length{};
  DescriptorList descriptors;

  TimeOffsetSection() = default;
  TimeOffsetSection(uint64_t time, uint16_t loop_length, DescriptorList loop);
  TimeOffsetSection(uint16_t length, uint64_t time, uint16_t loop_length, DescriptorList loop, uint32_t crc);

  void Syntax(Pass& s) override;
  bool operator==(const TimeOffsetSection&) const = default;
};

}  // namespace bitstream
