/*
 * Turns PAT and PMT sections into program and stream lists and compares two PMTs by content. Both
 * Parse methods clear old results, let OpenSection check the section and fill the common header,
 * and test table_id before reading entries. Parse never sets a PMT's PID, so the caller has to,
 * and operator== depends on it.
 */
#include "spl/ts/psi_tables.h"

#include <algorithm>

#include "platform/big_endian.h"
#include "spl/ts/descriptor_loop.h"
#include "standards/mpeg2_ts.h"

namespace SPL_TS {
namespace {

namespace StreamType = standards::mpeg2_ts::StreamType;

constexpr size_t kProgramSize = 4;
// 1 byte of stream_type, 2 with the PID and 2 with the length of ES_info: 5.
constexpr size_t kStreamHeaderSize = 5;
constexpr size_t kSLDescriptorLength = 2;

void ReadPid(SPL::FieldReader& reader, uint16_t& pid) {
  reader.Reserved(3);
  reader.Bits(13, pid);
}

// Tests containment only, so repeats do not count: A, A, B holds all entries of A, B and the
// reverse.
bool HasAllEntriesOf(const TSTablePMT& table, const TSTablePMT& other) {
  return std::ranges::all_of(other.entries, [&](const TSTablePMT::PMTEntry& entry) {
    return std::ranges::find(table.entries, entry) != table.entries.end();
  });
}

}  // namespace

bool TSTablePAT::Parse(std::span<const uint8_t> section) {
  programs.clear();
  auto reader = OpenSection(section);
  if (!reader || table_id != TableId::kPAT) return false;
  ReadEntries(*reader, kProgramSize, programs, [&](Program& program) {
    reader->Bits(16, program.program_number);
    ReadPid(*reader, program.PID);
  });
  return SetValid(!programs.empty());
}

std::optional<uint16_t> TSTablePMT::PMTEntry::GetESID() const {
  // Four bytes are the least that hold tag, length and ES_ID; checking first keeps the indexing
  // below in range.
  if (ES_info.size() < kDescriptorHeaderSize + kSLDescriptorLength) return std::nullopt;
  if (ES_info[0] != standards::mpeg2_ts::descriptor_tag::kSl || ES_info[1] != kSLDescriptorLength) return std::nullopt;
  return platform::LoadBe16(&ES_info[kDescriptorHeaderSize]);
}

void TSTablePMT::Reset() {
  TSTable::Reset();
  program_info.clear();
  entries.clear();
}

bool TSTablePMT::Parse(std::span<const uint8_t> section) {
  Reset();
  auto reader = OpenSection(section);
  if (!reader || table_id != TableId::kPMT) return false;
  program_number = table_id_extension;
  ReadPid(*reader, PCR_PID);
  reader->Reserved(4);
  ReadDescriptorLoop(*reader, program_info);
  const bool whole = ReadEntries(*reader, kStreamHeaderSize, entries, [&](PMTEntry& entry) {
    reader->Bits(8, entry.stream_type);
    ReadPid(*reader, entry.elementary_PID);
    reader->Reserved(4);
    ReadDescriptorLoop(*reader, entry.ES_info);
  });
  // Four bytes are an entry that reaches into the CRC_32; fewer are padding.
  if (!whole || reader->GetRest().size() == kStreamHeaderSize - 1) return false;
  // With streams on 0x100 and 0x101 and a PCR_PID of 0x1FF, a third entry for 0x1FF is added, so
  // that a walk over entries also meets the PCR's PID.
  if (!FindEntry(PCR_PID)) entries.push_back({StreamType::kNone, PCR_PID, {}});
  return SetValid();
}

const TSTablePMT::PMTEntry* TSTablePMT::FindEntry(uint16_t elementary_PID) const {
  const auto found = std::ranges::find(entries, elementary_PID, &PMTEntry::elementary_PID);
  return found != entries.end() ? &*found : nullptr;
}

// Containment is tested both ways, since one way alone would call a table equal to one that has
// further streams.
bool TSTablePMT::operator==(const TSTablePMT& other) const {
  return PID == other.PID && PCR_PID == other.PCR_PID && program_info == other.program_info &&
         HasAllEntriesOf(*this, other) && HasAllEntriesOf(other, *this);
}

}  // namespace SPL_TS
