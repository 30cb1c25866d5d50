/*
 * Keeps the per-PID assemblers in a doubly linked list threaded through entries_ by PID, ordered
 * by last use. Feed moves a PID to the newest end, and Account then recounts it and evicts from
 * the oldest end.
 */
#include "spl/ts/section_assemblers.h"

namespace SPL_TS {

SectionAssemblers::SectionAssemblers(size_t budget) : budget_(budget) {}

SectionAssemblers::Entry& SectionAssemblers::Feed(uint16_t pid) {
  Entry& entry = entries_[pid];
  if (newest_ == pid) [[likely]] {
    return entry;
  }
  if (entry.assembler) {
    Unlink(pid);
  } else {
    entry.assembler = std::make_unique<SectionAssembler>();
  }
  entry.older = newest_;
  entry.newer = kNone;
  (newest_ == kNone ? oldest_ : entries_[newest_].newer) = pid;
  newest_ = pid;
  return entry;
}

void SectionAssemblers::Account(uint16_t pid, Entry& entry) {
  const size_t bytes = sizeof(SectionAssembler) + entry.assembler->GetCapacity();
  held_bytes_ = held_bytes_ - entry.bytes + bytes;
  entry.bytes = bytes;
  // The PID just fed is the newest, so reaching it means that no other is left; it stays even
  // beyond the budget.
  while (held_bytes_ > budget_ && oldest_ != pid) {
    const uint16_t dropped = oldest_;
    Entry& old = entries_[dropped];
    held_bytes_ -= old.bytes;
    // Must precede the reset, which wipes the links that Unlink reads.
    Unlink(dropped);
    old = {};
    ++dropped_;
  }
}

void SectionAssemblers::Unlink(uint16_t pid) {
  const Entry& entry = entries_[pid];
  (entry.newer == kNone ? newest_ : entries_[entry.newer].older) = entry.older;
  (entry.older == kNone ? oldest_ : entries_[entry.older].newer) = entry.newer;
}

}  // namespace SPL_TS
