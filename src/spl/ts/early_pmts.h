// The PMT sections that come before a transport stream's first PAT, kept for the PAT that names their PIDs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "spl/ts/section_assembler.h"

namespace SPL_TS {

/// A capture may begin between a PAT and the PMT that follows it, so that a PMT comes first. Such a section is as
/// good as its repeats, which a bit error may spoil: the one whose PID the first PAT names is read as if it came
/// just after that PAT, whatever blocks the input came in. What is kept has bounds, since before a PAT any PID may
/// be taken for one of PMTs.
class EarlyPMTs {
 public:
  /// Far above the PMTs of a real multiplex, which are a few dozen of a few hundred bytes each.
  static constexpr size_t kMostBytes = 64 * 1024;
  /// PIDs with a section on its way.
  static constexpr size_t kMostPending = 64;

  /// A packet's payload, on a PID whose sections are not read yet.
  void Push(uint16_t pid, std::span<const uint8_t> payload, bool unit_start);
  /// Hands each PMT kept to `on_section(pid, section)`, the latest of each PID and program_number, in the order in
  /// which they came, and lets go of all it holds.
  void Take(auto&& on_section) {
    const std::vector<Kept> kept = std::move(kept_);
    *this = {};
    for (const Kept& pmt : kept) on_section(pmt.pid, std::span<const uint8_t>(pmt.section));
  }
  bool IsEmpty() const { return kept_.empty() && pending_.empty(); }

 private:
  struct Pending {
    uint16_t pid;
    SectionAssembler assembler;
  };
  struct Kept {
    uint16_t pid;
    std::vector<uint8_t> section;
  };

  /// Keeps a whole PMT section with a sound CRC_32, in place of an earlier one of its PID and program_number.
  void Keep(uint16_t pid, std::span<const uint8_t> section);

  std::vector<Pending> pending_;  // of the PIDs on which a PMT section has begun
  std::vector<Kept> kept_;
  size_t bytes_ = 0;  // of kept_'s sections
};

}  // namespace SPL_TS
