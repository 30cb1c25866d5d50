// Counts how often the programmes of a transport stream have changed since its first PAT.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "spl/ts/psi_tables.h"

namespace DMX::PUSH {

class ProgramsTable {
 public:
  /// Only the first PAT counts, all its sections: it says which PMTs are expected.
  void OnPAT(const SPL_TS::TSTablePAT& pat);
  void OnPMT(const SPL_TS::TSTablePMT& pmt);
  void Reset();

  /// Any thread may ask.
  int64_t GetPmtChangeCount() const { return change_count_; }

 private:
  using Key = std::pair<uint16_t, uint16_t>;  ///< The PMT's PID and program_number.

  static uint32_t Pack(const Key& key) { return uint32_t{key.first} << 16 | key.second; }
  bool IsExpected(const Key& key) const;
  /// Equal for PMTs that are equal, entries in any order; a whole copy of each would take far more.
  uint64_t Digest(const SPL_TS::TSTablePMT& pmt);

  std::optional<std::pair<uint16_t, uint8_t>> first_version_;  // transport_stream_id, version_number
  std::bitset<256> announced_sections_;                        // by section_number
  // Of each key announced, PID << 16 | program_number, ascending: a PAT may list 65,535 programmes, and a node each
  // would take ten times as much.
  std::vector<uint32_t> announced_;
  std::map<Key, uint64_t> pmts_;                              // the digest of each
  std::vector<const SPL_TS::TSTablePMT::PMTEntry*> entries_;  // of the PMT that Digest reads
  std::atomic<int64_t> change_count_ = 0;
};

}  // namespace DMX::PUSH
