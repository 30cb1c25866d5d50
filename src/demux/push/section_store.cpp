/*
 * Keeps one copy of a section per key and drops the longest unseen ones once the byte estimate
 * exceeds the budget. Writers call Touch, then Assign, under one lock; readers get copies, so
 * nothing they hold changes later.
 */
#include "demux/push/section_store.h"

namespace DMX::PUSH {
namespace {

/// About what the map's and the list's nodes cost.
constexpr size_t kEntryOverhead = 128;

/// Compares version_number and current_next_indicator.
bool HaveSameVersion(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  constexpr size_t kVersionByte = 5;
  // The mask leaves out the two reserved top bits, so 0xC3 equals 0x03. A newly made entry is
  // empty and therefore matches nothing.
  return a.size() > kVersionByte && b.size() > kVersionByte && ((a[kVersionByte] ^ b[kVersionByte]) & 0x3F) == 0;
}

}  // namespace

void SectionStore::Put(uint64_t key, std::span<const uint8_t> section) {
  std::scoped_lock lock(mutex_);
  Assign(Touch(key), section);
}

bool SectionStore::PutIfNewVersion(uint64_t key, std::span<const uint8_t> section) {
  std::scoped_lock lock(mutex_);
  Entry& entry = Touch(key);
  // Touch has already renewed the age, so a section that is merely repeated is not evicted as old.
  if (HaveSameVersion(entry.section, section)) return false;
  Assign(entry, section);
  return true;
}

SectionStore::Entry& SectionStore::Touch(uint64_t key) {
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    oldest_first_.splice(oldest_first_.end(), oldest_first_, found->second.age);
  } else {
    // Both allocations come before either container changes.
    std::list<uint64_t> newest{key};
    found = entries_.emplace(key, Entry{.age = newest.begin()}).first;
    // Splicing moves the node itself, so the iterator stored in age stays valid.
    oldest_first_.splice(oldest_first_.end(), newest);
    bytes_ += kEntryOverhead;
  }
  return found->second;
}

void SectionStore::Assign(Entry& entry, std::span<const uint8_t> section) {
  const size_t before = entry.section.capacity();
  entry.section.assign(section.begin(), section.end());
  bytes_ += entry.section.capacity() - before;
  // Touch put this entry last in the list, so stopping at one entry spares it, even if it alone
  // exceeds the budget.
  while (bytes_ > max_bytes_ && entries_.size() > 1) {
    bytes_ -= kEntryOverhead + entries_.extract(oldest_first_.front()).mapped().section.capacity();
    oldest_first_.pop_front();
  }
}

SectionMap SectionStore::GetAll() const {
  std::scoped_lock lock(mutex_);
  SectionMap sections;
  for (const auto& [key, entry] : entries_) sections.emplace_hint(sections.end(), key, entry.section);
  return sections;
}

std::vector<uint8_t> SectionStore::Get(uint64_t key) const {
  std::scoped_lock lock(mutex_);
  const auto found = entries_.find(key);
  return found == entries_.end() ? std::vector<uint8_t>() : found->second.section;
}

}  // namespace DMX::PUSH
