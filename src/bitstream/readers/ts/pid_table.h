// A record for each of the 8,192 PIDs, in one block.
#pragma once

#include <array>
#include <bitset>
#include <memory>

#include "bitstream/readers/ts/pid_state.h"

namespace bitstream::stream_reader::ts {

inline constexpr size_t kPidCount = 8192;

/// The block has megabytes and a stream uses few PIDs, so a record's memory is first touched when it is wanted.
class PidTable {
 public:
  PidTable() = default;
  PidTable(const PidTable&) = delete;
  ~PidTable() {
    for (size_t pid = 0; pid < kPidCount; ++pid) {
      if (built_[pid]) std::destroy_at(&slots_[pid].state);
    }
  }

  TsPidState& operator[](size_t pid) {
    if (!built_[pid]) {
      std::construct_at(&slots_[pid].state);
      built_[pid] = true;
    }
    return slots_[pid].state;
  }

 private:
  union Slot {
    Slot() {}
    ~Slot() {}
    TsPidState state;
  };

  std::bitset<kPidCount> built_;
  std::array<Slot, kPidCount> slots_;
};

}  // namespace bitstream::stream_reader::ts
