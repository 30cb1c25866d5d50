// What this process holds of the system: heap, commit charge, working set, handles and threads.
#pragma once

#include <cstdint>

namespace test {

struct ProcessUsage {
  /// Bytes and blocks in use in all heaps: the most exact measure of what the C++ code holds.
  int64_t heap_bytes = 0;
  int64_t heap_blocks = 0;
  /// What the heaps hold from the system, in use or free.
  int64_t heap_committed = 0;
  /// The committed room between the blocks in use: where it grows while the bytes in use stay, the heap is left in
  /// pieces that the blocks asked for no longer fit.
  int64_t heap_free = 0;
  int64_t heap_free_blocks = 0;
  int64_t private_bytes = 0;
  int64_t working_set = 0;
  int64_t handles = 0;
  int64_t threads = 0;
};

/// Locks each heap while it walks it. The first call allocates what later calls need.
ProcessUsage MeasureProcess();

}  // namespace test
