// Where the packets of each PID lie in a transport stream's detection buffer, while its start-up parses it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace DMX::STREAMS {

/// As the start-up's passes have met the packets: a stream that a PMT lists late is given its PID's earlier packets at
/// the cost of those alone, however many other streams the buffer carries.
class EarlierPacketIndex {
 public:
  /// Notes the packet of `pid` at stream position `position`, unless a pass before has met it.
  void Add(uint16_t pid, uint64_t position);
  /// The buffer now begins at `position`: what lies before it is forgotten.
  void BeginAt(uint64_t position);
  /// The offsets from `GetBase()` of the PID's packets from stream position `from` on and before `to`.
  std::span<const uint32_t> PacketsOf(uint16_t pid, uint64_t from, uint64_t to) const;
  uint64_t GetBase() const { return base_; }
  /// Frees all.
  void Clear();

 private:
  uint64_t base_ = 0;                  // the stream position that the offsets count from
  uint64_t end_ = 0;                   // behind the last packet noted
  std::vector<uint16_t> list_of_pid_;  // 1 + the index in lists_, or 0; empty until a packet is noted
  std::vector<std::vector<uint32_t>> lists_;
};

}  // namespace DMX::STREAMS
