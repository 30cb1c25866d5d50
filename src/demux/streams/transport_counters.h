// A transport stream's statistics where any thread can read them, also while the stream is being replaced.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "spl/ts/packet.h"

namespace DMX::STREAMS {

struct TransportCounters {
  using Count = std::atomic<uint64_t>;

  Count lost = 0;
  Count scrambled = 0;
  std::array<Count, SPL_TS::kPidCount> lost_by_pid{};

  void Clear() {
    lost = scrambled = 0;
    for (Count& count : lost_by_pid) count.store(0, std::memory_order_relaxed);
  }
};

}  // namespace DMX::STREAMS
