// The latest copy of each section of one SI table, within a memory budget.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "demux/demuxer.h"

namespace DMX::PUSH {

/// The keys come from the stream, so over budget the section that was received longest ago goes. Any thread may call;
/// the lock is a leaf.
class SectionStore {
 public:
  explicit SectionStore(size_t max_bytes) : max_bytes_(max_bytes) {}

  void Put(uint64_t key, std::span<const uint8_t> section);
  /// Keeps a stored section of the same version, and then returns false.
  bool PutIfNewVersion(uint64_t key, std::span<const uint8_t> section);

  SectionMap GetAll() const;
  /// Empty when there is none.
  std::vector<uint8_t> Get(uint64_t key) const;

 private:
  struct Entry {
    std::vector<uint8_t> section;
    std::list<uint64_t>::iterator age;
  };

  /// Finds or makes the key's entry, and marks it as the newest.
  Entry& Touch(uint64_t key);
  void Assign(Entry& entry, std::span<const uint8_t> section);

  const size_t max_bytes_;
  mutable std::mutex mutex_;
  std::map<uint64_t, Entry> entries_;
  std::list<uint64_t> oldest_first_;
  size_t bytes_ = 0;
};

}  // namespace DMX::PUSH
