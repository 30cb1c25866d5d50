/*
 * Pairs stream positions with times, to tell how much playing time the ring still holds and to
 * hold back a reader that is too far ahead. `Record` adds pairs, the prune calls drop those that
 * the ring has let go, and `Wait` blocks until the depth falls below a limit. `Abort` ends a wait,
 * and later waits return at once until `Rearm`.
 */
#include "filter/position_time_queue.h"

#include <algorithm>
#include <iterator>

#include "spl/frame/reference_time.h"

namespace DMX {
namespace {

// Only `Abort` signals the wait, so buffers that are given back are noticed by polling.
constexpr DWORD kPollMilliseconds = 1;

}  // namespace

std::vector<PositionTimeQueue::Entry>::iterator PositionTimeQueue::After(int64_t position) {
  // Relies on `times_` being sorted by position, which `Store` keeps up.
  return std::ranges::upper_bound(times_, position, {}, &Entry::position);
}

HRESULT PositionTimeQueue::Record(int64_t position, int64_t time) {
  if (time == SPL::kNoTime) return S_FALSE;
  std::scoped_lock lock(lock_);
  Store(position, time);
  return S_OK;
}

void PositionTimeQueue::Store(int64_t position, int64_t time) {
  // Positions grow but for a restart, which comes after an `Abort`.
  if (times_.empty() || times_.back().position < position) {
    times_.push_back({position, time});
  } else if (const auto after = After(position); after != times_.begin() && std::prev(after)->position == position) {
    std::prev(after)->time = time;
  } else {
    times_.insert(after, {position, time});
  }
}

HRESULT PositionTimeQueue::Wait(CAllocatorBase& ring, int64_t position, int64_t depth) {
  std::scoped_lock lock(lock_);
  for (; !aborted_; abort_signal_.Wait(lock_, kPollMilliseconds)) {
    // Drops the entry at the window's start too. At position 1000 with 400 bytes held, entries 500
    // and 600 go and 700 stays; `PruneHeld` would keep 600, whose time covers the first byte held.
    times_.erase(times_.begin(), After(position - ring.HeldBytes()));
    if (times_.empty()) return S_FALSE;
    if (GetDepth() < depth) return S_OK;
    // What only the window holds is freed by more input, never by waiting.
    if (!ring.HasOtherHolders()) return S_FALSE;
  }
  return S_OK;
}

void PositionTimeQueue::Prune(CAllocatorBase& ring, int64_t position) {
  std::scoped_lock lock(lock_);
  PruneHeld(ring, position);
}

void PositionTimeQueue::RecordAndPrune(CAllocatorBase& ring, int64_t position, int64_t time) {
  std::scoped_lock lock(lock_);
  if (time != SPL::kNoTime) Store(position, time);
  PruneHeld(ring, position);
}

void PositionTimeQueue::PruneHeld(CAllocatorBase& ring, int64_t position) {
  const auto first_held = After(position - ring.HeldBytes());
  if (first_held != times_.begin()) times_.erase(times_.begin(), std::prev(first_held));
}

int64_t PositionTimeQueue::GetDepth() const {
  // `Wait` calls this with the lock held, so the lock has to be recursive.
  std::scoped_lock lock(lock_);
  return times_.empty() ? SPL::kNoTime : times_.back().time - times_.front().time;
}

void PositionTimeQueue::Abort() {
  std::scoped_lock lock(lock_);
  aborted_ = true;
  times_.clear();
  if (times_.capacity() > kKeptEntries) times_.shrink_to_fit();
  abort_signal_.WakeAll();
}

void PositionTimeQueue::Rearm() {
  std::scoped_lock lock(lock_);
  aborted_ = false;
}

}  // namespace DMX
