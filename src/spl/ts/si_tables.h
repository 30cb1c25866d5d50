// The DVB service description, event information and network information tables (EN 300 468, 5.2).
// Twin of bitstream/mpeg2s/dvb/service_sections.h and network_sections.h: those have the whole syntax to print and
// write, this one what the demultiplexer hands to the guide.
//
// When a parse fails, the entries before the fault stay. A table parsed again reuses the storage of its entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "spl/ts/table.h"

namespace SPL_TS {

/// table_id_extension is the transport_stream_id.
class TSTableSDT : public TSTable {
 public:
  struct SDTEntry : TSTableEntry {
    uint16_t service_id = 0;
    bool EIT_schedule_flag = false;
    bool EIT_present_following_flag = false;
    uint8_t running_status = 0;
    bool free_CA_mode = false;
  };

  bool Parse(std::span<const uint8_t> section) override;

  uint16_t original_network_id = 0;
  std::vector<SDTEntry> entries;

 private:
  std::vector<SDTEntry> spare_entries_;
};

/// table_id_extension is the service_id.
class TSTableEIT : public TSTable {
 public:
  struct EITEntry : TSTableEntry {
    uint16_t event_id = 0;
    uint64_t start_time = 0;  ///< A Modified Julian Date above 24 bits of BCD hhmmss.
    uint32_t duration = 0;    ///< BCD hhmmss.
    uint8_t running_status = 0;
    bool free_CA_mode = false;
  };

  bool Parse(std::span<const uint8_t> section) override;

  static int64_t BcdDurationTo100ns(uint32_t duration);
  /// 100 ns since 1601-01-01 00:00 UTC; 0 for what is no time of day, such as the "undefined" of all ones.
  static uint64_t MjdUtcToFileTime(uint64_t start_time);
  /// YYYYMMDDhhmmss.
  static std::string MjdUtcToText(uint64_t start_time);

  uint16_t transport_stream_id = 0;
  uint16_t original_network_id = 0;
  uint8_t segment_last_section_number = 0;
  uint8_t last_table_id = 0;
  std::vector<EITEntry> entries;

 private:
  std::vector<EITEntry> spare_entries_;
};

/// table_id_extension is the network_id.
class TSTableNIT : public TSTable {
 public:
  struct NitEntry : TSTableEntry {
    uint16_t transport_stream_id = 0;
    uint16_t original_network_id = 0;
  };

  bool Parse(std::span<const uint8_t> section) override;

  std::vector<uint8_t> network_descriptors;
  std::vector<NitEntry> entries;

 private:
  std::vector<NitEntry> spare_entries_;
};

}  // namespace SPL_TS
