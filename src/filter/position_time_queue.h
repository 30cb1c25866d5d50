// Paces the source: limits how much stream time lies between the input pin and the oldest sample still in use.
#pragma once

#include <cstdint>
#include <vector>

#include "dshow/locks.h"
#include "filter/allocators/allocator_base.h"

namespace DMX {

/// Positions count the bytes received; times are in units of 100 ns. Safe for use from any thread.
class PositionTimeQueue {
 public:
  /// S_FALSE, and nothing stored, for a missing time.
  HRESULT Record(int64_t position, int64_t time);
  /// Blocks until the bytes that `ring` holds before `position` span less than `depth`, or until `Abort` (S_OK).
  /// S_FALSE when there is nothing left to wait for.
  HRESULT Wait(CAllocatorBase& ring, int64_t position, int64_t depth);
  /// Forgets what lies before the oldest held byte, but for the one entry that covers it.
  void Prune(CAllocatorBase& ring, int64_t position);
  /// `Record`, then `Prune`, under one lock: what each sample received does where no depth is kept to.
  void RecordAndPrune(CAllocatorBase& ring, int64_t position, int64_t time);
  /// The time from the first entry to the last; missing without entries.
  int64_t GetDepth() const;

  /// Forgets everything, and makes `Wait` return at once until `Rearm`.
  void Abort();
  void Rearm();

 private:
  mutable dshow::CCritSec lock_;
  dshow::Condition abort_signal_;
  bool aborted_ = false;
  struct Entry {
    int64_t position;
    int64_t time;
  };
  /// Beyond this many, the entries' room goes back at `Abort`.
  static constexpr size_t kKeptEntries = 4096;

  // Under the lock.
  void Store(int64_t position, int64_t time);
  void PruneHeld(CAllocatorBase& ring, int64_t position);
  /// The first entry past `position`.
  std::vector<Entry>::iterator After(int64_t position);

  /// By position, without repeats. Each received block adds one and the oldest go, so the room is kept: a node for
  /// each would have the heap hand out and take back one small block for every block received.
  std::vector<Entry> times_;
};

}  // namespace DMX
