/*
 * Lends buffers strictly in address order, following next_buffer_, while the window is consumed
 * from its front. When unread bytes reach the ring's end, Advance calls Rewind, which moves them
 * to the front so that they end on a buffer boundary and the next buffer lent continues them.
 */
#include "filter/allocators/sequential_allocator.h"

#include "filter/log.h"
#include "logging/log.h"

namespace DMX {

HRESULT CSequentialAllocator::Alloc() {
  next_buffer_ = 0;
  return CAllocatorBase::Alloc();
}

HRESULT CSequentialAllocator::PickBuffer(size_t& index) {
  index = next_buffer_;
  if (!IsFree(index)) {
    LOG_DSHOW_AT(kDebug, log_sources::kAllocator, "GetBuffer", "Waiting - %d buffers available",
                 static_cast<int32_t>(properties_.cBuffers - outstanding_));
    return S_FALSE;
  }
  // On a buffer boundary an empty window covers no buffer, so this takes no reference.
  if (window_size() == 0) SetWindow(index * stride(), 0);
  next_buffer_ = (index + 1) % samples().size();
  return S_OK;
}

HRESULT CSequentialAllocator::Advance(size_t size) {
  {
    std::scoped_lock lock(lock_);
    if (size > window_size()) return S_FALSE;
    if (window_size() == 0) return S_OK;
    const size_t left = window_size() - size;
    // With a stride of 100 and a capacity of 400, a window used up at 250 goes on at 300, and one
    // used up at 350 wraps to 0.
    SetWindow(left > 0 ? window_offset() + size : RoundUpToBuffer(window_end()) % capacity(), left);
    LOG_DSHOW_AT(kVerbose, log_sources::kAllocator, "Advance", "Free buffers %d",
                 static_cast<int32_t>(properties_.cBuffers - outstanding_));
    if (window_end() != capacity()) return S_OK;
  }
  return Rewind();
}

void CSequentialAllocator::Clear() {
  std::scoped_lock lock(lock_);
  // Using up the whole window never leaves it at the ring's end, so this does not get to the wait
  // in Rewind.
  Advance(window_size());
}

HRESULT CSequentialAllocator::Rewind() {
  std::scoped_lock lock(lock_);
  for (; committed_; WaitForBuffer()) {
    const auto buffer_after_window = [&] { return BuffersOf(window_end(), 0).end % samples().size(); };
    if (window_size() > 0 && next_buffer_ != buffer_after_window()) return VFW_E_BUFFERS_OUTSTANDING;
    // With a stride of 100, a window of 130 bytes moves to 70, ends at 200, and buffer 2 is next.
    if (!TryMoveWindow(OffsetEndingOnBoundary())) continue;
    next_buffer_ = buffer_after_window();
    return S_OK;
  }
  return VFW_E_NOT_COMMITTED;
}

uint32_t CSequentialAllocator::FreeRun(size_t first, size_t end) const {
  uint32_t run = 0;
  while (first + run < end && IsFree(first + run)) ++run;
  return run;
}

BufferCounts CSequentialAllocator::GetFreeCount() const {
  std::scoped_lock lock(lock_);
  const auto count = static_cast<uint32_t>(properties_.cBuffers);
  // A held buffer ends its run, since lending cannot skip it. Of five buffers with 3 next and 1
  // held, 3, 4 and 0 count, but 2 does not.
  return {count, committed_ ? FreeRun(next_buffer_, count) + FreeRun(0, next_buffer_) : count,
          static_cast<int32_t>(properties_.cbBuffer)};
}

}  // namespace DMX
