/*
 * Gathers PMT sections by PID before it is known which PIDs carry them. A payload that begins a
 * PMT opens an assembler for its PID, later payloads there feed it, and each section it completes
 * is checked and stored. An opened PID stays pending until `Close` or `Finish`.
 */
#include "spl/ts/early_pmts.h"

#include <algorithm>

#include "spl/ts/crc.h"
#include "spl/ts/table.h"

namespace SPL_TS {
namespace {

/// Of the table_id_extension, which a PMT gives the program_number in (ISO/IEC 13818-1, 2.4.4.8).
constexpr size_t kProgramNumberOffset = 3;

bool BeginsPMT(std::span<const uint8_t> payload) {
  const auto parts = SplitAtPointerField(payload);
  return parts && !parts->sections.empty() && parts->sections[0] == TableId::kPMT;
}

}  // namespace

void EarlyPMTs::Push(uint16_t pid, std::span<const uint8_t> payload, bool unit_start) {
  auto pending = std::ranges::find(pending_, pid, &Pending::pid);
  if (pending == pending_.end()) {
    // Most PIDs carry PES packets, whose payload begins with a 0 for the pointer_field and a 0 for the table_id.
    if (!unit_start || pending_.size() >= kMostPending || !BeginsPMT(payload)) return;
    pending = pending_.insert(pending_.end(), Pending{pid, {}});
  }
  pending->assembler.Push(payload, unit_start, [&](std::span<const uint8_t> section) { Keep(pid, section); });
}

void EarlyPMTs::Keep(uint16_t pid, std::span<const uint8_t> section) {
  // An opened PID may go on to carry other tables, so the table_id is tested again for each
  // section.
  if (section.size() < TSTable::kHeaderSize + SPL::kCrc32Size || section[0] != TableId::kPMT) return;
  if (!SPL::Crc32Mpeg2Check(section)) return;
  const auto same = [&](const Kept& kept) {
    return kept.pid == pid && std::ranges::equal(std::span(kept.section).subspan(kProgramNumberOffset, 2),
                                                 section.subspan(kProgramNumberOffset, 2));
  };
  if (const auto earlier = std::ranges::find_if(kept_, same); earlier != kept_.end()) {
    bytes_ -= earlier->section.size();
    kept_.erase(earlier);
  }
  // The replaced section's bytes are already given back: at 65,536 bytes held, a 500-byte repeat
  // of a 500-byte section still fits.
  if (bytes_ + section.size() > kMostBytes) return;
  bytes_ += section.size();
  kept_.push_back({pid, {section.begin(), section.end()}});
}

}  // namespace SPL_TS
