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
  /// A packet noted: where it lies, and whether its PID was named for a PMT then, when it carried that table.
  class Packet {
   public:
    Packet(uint32_t offset, bool of_pmts) : bits_(offset << 1 | uint32_t{of_pmts}) {}
    /// From `GetBase()`.
    uint32_t GetOffset() const { return bits_ >> 1; }
    bool IsOfPmts() const { return (bits_ & 1) != 0; }
    void MoveBack(uint32_t bytes) { bits_ -= bytes << 1; }

   private:
    uint32_t bits_;  // the offset above the flag, so that the order of the offsets is kept
  };

  /// Notes the packet of `pid` at stream position `position`, unless a pass before has met it. `of_pmts`: the current
  /// PAT names the PID for a PMT.
  void Add(uint16_t pid, uint64_t position, bool of_pmts);
  /// The buffer now begins at `position`: what lies before it is forgotten.
  void BeginAt(uint64_t position);
  /// The PID's packets from stream position `from` on and before `to`.
  std::span<const Packet> PacketsOf(uint16_t pid, uint64_t from, uint64_t to) const;
  uint64_t GetBase() const { return base_; }
  /// Frees all.
  void Clear();

 private:
  uint64_t base_ = 0;                  // the stream position that the offsets count from
  uint64_t end_ = 0;                   // behind the last packet noted
  std::vector<uint16_t> list_of_pid_;  // 1 + the index in lists_, or 0; empty until a packet is noted
  std::vector<std::vector<Packet>> lists_;
};

}  // namespace DMX::STREAMS
