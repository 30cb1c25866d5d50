// The program association and program map tables (ISO/IEC 13818-1, 2.4.4).
// Twin of bitstream/mpeg2s/psi/psi_sections.h and program_map_section.h: those have the whole syntax to print and
// write, this one what the demultiplexer needs to find and follow the programs.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "spl/ts/table.h"

namespace SPL_TS {

class TSTablePAT : public TSTable {
 public:
  struct Program {
    uint16_t program_number = 0;  ///< 0 names the network PID.
    uint16_t PID = 0;
  };

  /// A section without programs is refused.
  bool Parse(std::span<const uint8_t> section) override;

  std::vector<Program> programs;
};

class TSTablePMT : public TSTable {
 public:
  struct PMTEntry {
    uint8_t stream_type = 0;
    uint16_t elementary_PID = 0;
    std::vector<uint8_t> ES_info;

    void SetESInfo(std::span<const uint8_t> loop) { ES_info.assign(loop.begin(), loop.end()); }
    /// The ES_ID of the SL_descriptor, if ES_info begins with one.
    std::optional<uint16_t> GetESID() const;
    bool operator==(const PMTEntry&) const = default;
  };

  void Reset() override;
  bool Parse(std::span<const uint8_t> section) override;

  /// The first entry of that PID, or null.
  const PMTEntry* FindEntry(uint16_t elementary_PID) const;
  /// Compares PID, PCR_PID, program_info and the entries in any order; not the program_number or the version.
  bool operator==(const TSTablePMT& other) const;

  uint16_t PID = 0;  ///< On which the section arrived.
  uint16_t program_number = 0;
  uint16_t PCR_PID = 0;
  std::vector<uint8_t> program_info;
  /// In section order. A PCR_PID that is none of the streams' follows as an entry of stream_type 0.
  std::vector<PMTEntry> entries;
};

}  // namespace SPL_TS
