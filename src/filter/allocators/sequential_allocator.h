// A ring whose buffers are handed out in address order, so that a producer fills one contiguous stream of bytes.
#pragma once

#include "filter/allocators/allocator_base.h"

namespace DMX {

/// The producer takes buffers with `GetBuffer` and passes them, in that order, to `AddSample`. The window outlasts
/// `Decommit` and holds the ring alive, so `Clear` it before the last release.
class CSequentialAllocator final : public CAllocatorBase {
 public:
  explicit CSequentialAllocator(uint32_t log_context) : CAllocatorBase(log_context) {}

  using CAllocatorBase::GetFreeCount;

  /// Consuming the last byte gives up the rest of its buffer too. Rewinds a window that has reached the ring's end.
  HRESULT Advance(size_t size) override;
  void Clear() override;
  /// The window comes to end on a buffer boundary. VFW_E_BUFFERS_OUTSTANDING if the producer has already taken the
  /// buffers that follow it.
  HRESULT Rewind() override;
  /// Counts as free only the runs from the next buffer onwards and from the ring's start.
  BufferCounts GetFreeCount() const override;

 private:
  HRESULT Alloc() override;
  HRESULT PickBuffer(size_t& index) override;
  /// How many free buffers follow one another from `first`, up to `end`.
  uint32_t FreeRun(size_t first, size_t end) const;

  size_t next_buffer_ = 0;
};

}  // namespace DMX
