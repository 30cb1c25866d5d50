// The section assemblers of all PIDs, within a budget, so that a flood of section PIDs cannot grow them without end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "spl/ts/packet.h"
#include "spl/ts/section_assembler.h"

namespace SPL_TS {

/// Beyond the budget the assembler of the PID fed longest ago goes, and with it the section that it has pending;
/// that PID starts afresh with its next section. A PID is fed in constant time.
class SectionAssemblers {
 public:
  explicit SectionAssemblers(size_t budget);

  /// As `SectionAssembler::Push`, on the PID's assembler.
  void Push(uint16_t pid, std::span<const uint8_t> payload, bool unit_start, auto&& on_section) {
    Entry& entry = Feed(pid);
    entry.assembler->Push(payload, unit_start, on_section);
    Account(pid, entry);
  }

  /// What the assemblers take up, their buffers included.
  size_t GetHeldBytes() const { return held_bytes_; }
  /// Assemblers dropped for the budget.
  uint64_t GetDroppedCount() const { return dropped_; }

 private:
  static constexpr uint16_t kNone = kPidCount;  // ends the list of those fed

  struct Entry {
    std::unique_ptr<SectionAssembler> assembler;
    size_t bytes = 0;        // as last counted in held_bytes_
    uint16_t newer = kNone;  // the list of PIDs with an assembler, the one fed last first
    uint16_t older = kNone;
  };

  /// The PID's entry, with an assembler, first in the list.
  Entry& Feed(uint16_t pid);
  /// Counts what the entry now takes up, and drops others while that is beyond the budget.
  void Account(uint16_t pid, Entry& entry);
  void Unlink(uint16_t pid);

  size_t budget_;
  std::vector<Entry> entries_ = std::vector<Entry>(kPidCount);
  uint16_t newest_ = kNone;
  uint16_t oldest_ = kNone;
  size_t held_bytes_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace SPL_TS
