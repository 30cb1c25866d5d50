// The PMT sections that come before a transport stream's PAT in force, kept for the PAT that names their PIDs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "spl/ts/section_assembler.h"

namespace SPL_TS {

/// A capture may begin between a PAT and the PMT that follows it, so that a PMT comes first. Such a section is as
/// good as its repeats, which a bit error may spoil: the one whose PID the PAT in force names is read as if it came
/// just after the section of that PAT that names it, whatever blocks the input came in; one whose packets that PAT
/// comes between is finished on its PID. What is kept has bounds, since before a PAT any PID may be taken for one of
/// PMTs.
class EarlyPMTs {
 public:
  /// Far above the PMTs of a real multiplex, which are a few dozen of a few hundred bytes each.
  static constexpr size_t kMostBytes = 64 * 1024;
  /// PIDs with a section on its way.
  static constexpr size_t kMostPending = 64;

  /// A packet's payload, on a PID whose sections are not read yet.
  void Push(uint16_t pid, std::span<const uint8_t> payload, bool unit_start);
  /// Hands each PMT kept on a PID that `is_read(pid)` to `on_section(pid, section)`, the latest of each PID and
  /// program_number, in the order in which they came, and lets go of them.
  void Take(auto&& is_read, auto&& on_section) {
    std::vector<Kept> taken;
    for (auto kept = kept_.begin(); kept != kept_.end();) {
      if (!is_read(kept->pid)) {
        ++kept;
        continue;
      }
      bytes_ -= kept->section.size();
      taken.push_back(std::move(*kept));
      kept = kept_.erase(kept);
    }
    for (const Kept& pmt : taken) on_section(pmt.pid, std::span<const uint8_t>(pmt.section));
  }
  /// Lets go of all it holds but the sections pending on PIDs that `is_read(pid)`, which `Finish` ends.
  void Close(auto&& is_read) {
    kept_.clear();
    bytes_ = 0;
    std::erase_if(pending_,
                  [&](const Pending& pending) { return !pending.assembler.IsPending() || !is_read(pending.pid); });
  }
  /// A packet's payload, on a PID whose sections are read now: the bytes that end the section pending on it go to
  /// `on_section(section)`. The PID is let go of once nothing of that section can follow.
  void Finish(uint16_t pid, std::span<const uint8_t> payload, bool unit_start, auto&& on_section) {
    const auto pending = std::ranges::find(pending_, pid, &Pending::pid);
    if (pending == pending_.end()) return;
    SectionAssembler assembler = std::move(pending->assembler);
    pending_.erase(pending);
    // A new section's start ends it: its own bytes go to the PID's assembler.
    const auto parts = unit_start ? SplitAtPointerField(payload) : std::nullopt;
    assembler.Push(unit_start ? (parts ? parts->tail : std::span<const uint8_t>()) : payload, false, on_section);
    if (!unit_start && assembler.IsPending()) pending_.push_back({pid, std::move(assembler)});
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
