#include "demux/push/programs_table.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <tuple>
#include <vector>

namespace DMX::PUSH {
namespace {

/// Far above any real multiplex; the keys come from the stream.
constexpr size_t kMaxPrograms = 4096;

}  // namespace

void ProgramsTable::OnPAT(const SPL_TS::TSTablePAT& pat) {
  // The programmes announced are those of every section of the first version (ISO/IEC 13818-1, 2.4.4.5), each
  // section taken once.
  if (!pat.current_next_indicator) return;
  const std::pair version{pat.table_id_extension, pat.version_number};
  if (!first_version_) first_version_ = version;
  if (*first_version_ != version || announced_sections_[pat.section_number]) return;
  announced_sections_[pat.section_number] = true;
  const auto added = static_cast<ptrdiff_t>(announced_.size());
  for (const auto& program : pat.programs) announced_.push_back(Pack({program.PID, program.program_number}));
  std::sort(announced_.begin() + added, announced_.end());
  std::inplace_merge(announced_.begin(), announced_.begin() + added, announced_.end());
  announced_.erase(std::unique(announced_.begin(), announced_.end()), announced_.end());
}

void ProgramsTable::OnPMT(const SPL_TS::TSTablePMT& pmt) {
  const Key key{pmt.PID, pmt.program_number};
  const uint64_t digest = Digest(pmt);
  const auto stored = pmts_.find(key);
  if (stored != pmts_.end() && stored->second == digest) return;
  if (stored != pmts_.end() || !IsExpected(key)) ++change_count_;
  if (pmts_.size() >= kMaxPrograms) pmts_.erase(pmts_.begin());
  pmts_[key] = digest;
}

uint64_t ProgramsTable::Digest(const SPL_TS::TSTablePMT& pmt) {
  // 64-bit FNV-1a over what the PMTs' equality compares, the entries sorted and each once. Each field takes the bytes
  // of its width on the wire: a PID 13 bits, a loop's length 12 (ISO/IEC 13818-1, 2.4.4.9).
  uint64_t digest = 0xCBF29CE484222325;
  const auto add = [&](std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) digest = (digest ^ byte) * 0x100000001B3;
  };
  const auto add_value = [&](uint16_t value) {
    digest = (digest ^ static_cast<uint8_t>(value)) * 0x100000001B3;
    digest = (digest ^ static_cast<uint8_t>(value >> 8)) * 0x100000001B3;
  };
  // Kept from one PMT to the next, so that the repetitions of a PMT, several a second, allocate nothing.
  entries_.clear();
  for (const auto& entry : pmt.entries) entries_.push_back(&entry);
  // By PID first, the order in which multiplexers list them, so that most PMTs come sorted already.
  const auto fields = [](const SPL_TS::TSTablePMT::PMTEntry* entry) {
    return std::tie(entry->elementary_PID, entry->stream_type, entry->ES_info);
  };
  const auto less = [&](const auto* a, const auto* b) { return fields(a) < fields(b); };
  if (!std::is_sorted(entries_.begin(), entries_.end(), less)) std::sort(entries_.begin(), entries_.end(), less);
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [&](const auto* a, const auto* b) { return fields(a) == fields(b); }),
                 entries_.end());
  add_value(pmt.PCR_PID);
  add_value(static_cast<uint16_t>(pmt.program_info.size()));
  add(pmt.program_info);
  for (const auto* entry : entries_) {
    digest = (digest ^ entry->stream_type) * 0x100000001B3;
    add_value(entry->elementary_PID);
    add_value(static_cast<uint16_t>(entry->ES_info.size()));
    add(entry->ES_info);
  }
  return digest;
}

bool ProgramsTable::IsExpected(const Key& key) const {
  if (std::ranges::binary_search(announced_, Pack(key))) return true;
  // Some multiplexers number a programme differently in the PAT and the PMT: the first on an announced PID passes.
  const Key first_of_pid{key.first, 0};
  const auto announced = std::ranges::lower_bound(announced_, Pack(first_of_pid));
  const auto received = pmts_.lower_bound(first_of_pid);
  return announced != announced_.end() && *announced >> 16 == key.first &&
         (received == pmts_.end() || received->first.first != key.first);
}

void ProgramsTable::Reset() {
  first_version_.reset();
  announced_sections_.reset();
  announced_.clear();
  pmts_.clear();
  change_count_ = 0;
}

}  // namespace DMX::PUSH
