// Allocators: the properties and commitment that all of them have, and the plain pool of equal buffers.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "dshow/locks.h"
#include "dshow/media_sample.h"

namespace dshow {

/// Whether buffers can be aligned so: to a divisor of the granularity of virtual memory.
bool IsValidAlignment(LONG alignment);
DWORD AllocationGranularity();

class CBaseAllocator : public Implements<IMemAllocatorCallbackTemp> {
 public:
  /// Rounds the size up so that prefix and buffer together are a multiple of the alignment.
  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  STDMETHODIMP Commit() override;
  /// Releases waiting callers. Samples that are out stay valid, and each keeps the allocator alive.
  STDMETHODIMP Decommit() override;
  STDMETHODIMP SetNotify(IMemAllocatorNotifyCallbackTemp* notify) override;
  STDMETHODIMP GetFreeCount(LONG* free) override;

 protected:
  /// Provides the memory, at the first `Commit` after a change of properties. Runs under the lock; may throw.
  virtual HRESULT Alloc() { return S_OK; }

  mutable CCritSec lock_;  ///< Guards all below.
  Condition changed_;      ///< A buffer came back, or the allocator was decommitted.
  ALLOCATOR_PROPERTIES properties_{};
  bool committed_ = false;
  LONG outstanding_ = 0;  ///< Buffers that are out.
  ComPtr<IMemAllocatorNotifyCallbackTemp> notify_;

 private:
  bool allocated_ = false;  ///< `Alloc` has run for the present properties.
};

/// Equal buffers in one zeroed block, which is kept until the properties change.
class CMemAllocator : public CBaseAllocator {
 public:
  STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
  STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

 protected:
  // All of these run under the lock.

  HRESULT Alloc() override;
  /// Chooses the free buffer for `GetBuffer`; S_FALSE to wait and be asked again.
  virtual HRESULT PickBuffer(size_t& index);
  /// Hands out a free buffer.
  ComPtr<IMediaSample> LendBuffer(size_t index);
  bool IsFree(size_t index) const { return !held_[index]; }
  /// Sleeps until a buffer comes back, or for a short while: only a buffer's last holder gives notice.
  void WaitForBuffer() { changed_.Wait(lock_, kRecheckMilliseconds); }

  uint8_t* memory() const { return memory_.get(); }
  /// The distance from one buffer to the next.
  size_t stride() const { return stride_; }
  std::span<const std::unique_ptr<CMediaSample>> samples() const { return samples_; }

 private:
  static constexpr DWORD kRecheckMilliseconds = 50;

  struct PageDeleter {
    void operator()(uint8_t* pages) const { VirtualFree(pages, 0, MEM_RELEASE); }
  };

  std::unique_ptr<uint8_t, PageDeleter> memory_;
  size_t stride_ = 0;
  std::vector<std::unique_ptr<CMediaSample>> samples_;  ///< One for each buffer, in address order.
  std::vector<bool> held_;
};

}  // namespace dshow
