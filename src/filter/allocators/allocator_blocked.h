// The ring behind the input pin: the one place into which the stream's bytes are copied.
#pragma once

#include "filter/allocators/allocator_base.h"

namespace DMX {

/// The window holds the ring alive, so `Decommit` it before the last release.
class CAllocatorBlocked final : public CAllocatorBase {
 public:
  explicit CAllocatorBlocked(uint32_t log_context) : CAllocatorBase(log_context) {}

  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  /// Also drops the window, and releases a thread that waits in `AddData`.
  STDMETHODIMP Decommit() override;
  using CAllocatorBase::GetFreeCount;

  /// How many of `available` bytes to add next. A large sample goes in as such pieces, each consumed before the
  /// next is added. Never 0 unless `available` is.
  size_t NextPieceSize(size_t available) const;
  /// Waits until other holders have left the room needed. VFW_E_NOT_COMMITTED if the ring is or gets decommitted;
  /// VFW_E_BUFFER_OVERFLOW if window and data together exceed it.
  HRESULT AddData(std::span<const uint8_t> data) override;
  /// `NextPieceSize` and `AddData` at once: adds the next piece of `data` and sets `added` to its size, 0 on a failure.
  /// With small samples a lock the less for each.
  HRESULT AddPiece(std::span<const uint8_t> data, size_t& added);
  /// A partly read buffer stays held, as the next data goes on in it.
  HRESULT Advance(size_t size) override;
  void Clear() override;
  HRESULT Rewind() override;
  BufferCounts GetFreeCount() const override;

 private:
  /// The buffer that continues the window, so that `AddSample` can take it.
  HRESULT PickBuffer(size_t& index) override;
  bool TryMakeRoom(size_t size);
  bool AreFree(Range buffers) const;
  // Under the lock.
  size_t PieceSize(size_t available) const;
  HRESULT Add(std::span<const uint8_t> data);
};

}  // namespace DMX
