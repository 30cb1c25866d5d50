/*
 * Keeps a fixed set of equal buffers in one block of memory and lends them out as media samples.
 * `SetProperties` fixes the layout, `Commit` allocates if the layout is new, and `GetBuffer` and
 * `ReleaseBuffer` then move buffers between free and held under one lock. `Decommit` only stops
 * the lending: the block stays for the next `Commit`. A lent buffer holds a reference to the
 * allocator, so the block outlives each sample that is out.
 */
#include "dshow/allocator.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "dshow/guard.h"

namespace dshow {

DWORD AllocationGranularity() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwAllocationGranularity;
}

bool IsValidAlignment(LONG alignment) { return alignment > 0 && AllocationGranularity() % alignment == 0; }

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  ALLOCATOR_PROPERTIES wanted = *request;  // The two may be one structure.
  *actual = {};
  if (!IsValidAlignment(wanted.cbAlign)) return VFW_E_BADALIGN;
  // For a buffer of 1000 bytes, a prefix of 16 and an alignment of 256, the stride is 1024 and the
  // buffer grows to 1008. The sum is 64 bits wide, so it cannot overflow before the check below.
  const int64_t stride =
      (int64_t{wanted.cbBuffer} + wanted.cbPrefix + wanted.cbAlign - 1) / wanted.cbAlign * wanted.cbAlign;
  if (wanted.cbBuffer < 0 || wanted.cbPrefix < 0 || stride > std::numeric_limits<LONG>::max()) return E_INVALIDARG;
  wanted.cbBuffer = static_cast<LONG>(stride - wanted.cbPrefix);

  std::scoped_lock lock(lock_);
  if (committed_) return VFW_E_ALREADY_COMMITTED;
  if (outstanding_ > 0) return VFW_E_BUFFERS_OUTSTANDING;
  // Only a real change makes the next `Commit` allocate again. That frees the old block, which is
  // why no buffer may be out at this point.
  if (std::memcmp(&properties_, &wanted, sizeof wanted) != 0) allocated_ = false;
  *actual = properties_ = wanted;
  return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  std::scoped_lock lock(lock_);
  return SetOut(properties, properties_);
}

STDMETHODIMP CBaseAllocator::Commit() {
  std::scoped_lock lock(lock_);
  if (properties_.cBuffers < 1 || properties_.cbBuffer < 1) return VFW_E_SIZENOTSET;
  const HRESULT result = allocated_ ? S_OK : Guard([&] { return Alloc(); });
  // After a failure both flags are false, so a later `Commit` tries the allocation again.
  committed_ = allocated_ = SUCCEEDED(result);
  return result;
}

STDMETHODIMP CBaseAllocator::Decommit() {
  std::scoped_lock lock(lock_);
  committed_ = false;
  changed_.WakeAll();
  return S_OK;
}

STDMETHODIMP CBaseAllocator::SetNotify(IMemAllocatorNotifyCallbackTemp* notify) {
  std::scoped_lock lock(lock_);
  notify_ = notify;
  return S_OK;
}

STDMETHODIMP CBaseAllocator::GetFreeCount(LONG* free) {
  std::scoped_lock lock(lock_);
  return SetOut(free, properties_.cBuffers - outstanding_);
}

HRESULT CMemAllocator::Alloc() {
  const size_t count = properties_.cBuffers;
  samples_.clear();
  memory_.reset();
  // The block starts on the allocation granularity, which the alignment divides, and the stride is
  // a multiple of the alignment, so each prefix starts aligned.
  stride_ = size_t{0} + properties_.cbPrefix + properties_.cbBuffer;
  // One buffer to spare, for decoders that read a little past their input.
  memory_.reset(
      static_cast<uint8_t*>(VirtualAlloc(nullptr, (count + 1) * stride_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)));
  if (!memory_) return E_OUTOFMEMORY;
  held_.assign(count, false);
  while (samples_.size() < count) samples_.push_back(std::make_unique<CMediaSample>(*this));
  return S_OK;
}

HRESULT CMemAllocator::PickBuffer(size_t& index) {
  index = std::find(held_.begin(), held_.end(), false) - held_.begin();
  return index < held_.size() ? S_OK : S_FALSE;
}

ComPtr<IMediaSample> CMemAllocator::LendBuffer(size_t index) {
  held_[index] = true;
  ++outstanding_;
  AddRef();  // Until `ReleaseBuffer`.
  return samples_[index]->Lend(
      {memory() + index * stride_ + properties_.cbPrefix, static_cast<size_t>(properties_.cbBuffer)});
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  std::scoped_lock lock(lock_);
  // `committed_` is tested again after each wait, so a `Decommit` ends the loop for callers that
  // sleep here.
  for (; committed_; WaitForBuffer()) {
    size_t index = 0;
    const HRESULT result = PickBuffer(index);
    if (result == S_OK) return SetOut(sample, LendBuffer(index).Detach());
    if (FAILED(result)) return result;
    if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
  }
  return VFW_E_NOT_COMMITTED;
}

STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);

  std::unique_lock lock(lock_);
  if (samples_.empty()) return E_INVALIDARG;
  // With a stride of 1024 and a prefix of 16, buffer 2 starts at offset 2064, and 2064 / 1024
  // gives 2 again. A pointer below the block wraps to a huge number, which the range check
  // rejects.
  const size_t index = (reinterpret_cast<uintptr_t>(buffer) - reinterpret_cast<uintptr_t>(memory())) / stride_;
  if (index >= samples_.size() || samples_[index].get() != sample || IsFree(index)) return E_INVALIDARG;
  held_[index] = false;
  --outstanding_;
  changed_.WakeAll();
  const auto notify = notify_;
  // The callback runs without the lock, so it may call the allocator. `Release` comes last because
  // it may destroy this object, lock included.
  lock.unlock();

  if (notify) notify->NotifyRelease();
  Release();
  return S_OK;
}

}  // namespace dshow
