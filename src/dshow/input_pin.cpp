#include "dshow/input_pin.h"

#include "dshow/allocator.h"
#include "dshow/guard.h"

namespace dshow {

STDMETHODIMP CBaseInputPin::BeginFlush() {
  flushing_ = true;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
  flushing_ = run_time_error_ = false;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** out) {
  return Guard([&] {
    std::scoped_lock lock(filter_lock());
    if (!allocator_) allocator_ = MakeCom<CMemAllocator>();
    return allocator_.CopyTo(out);
  });
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  if (!allocator) return E_POINTER;
  std::scoped_lock lock(filter_lock());
  allocator_ = allocator;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  for (*processed = 0; *processed < count; ++*processed) {
    if (const HRESULT result = Receive(samples[*processed]); result != S_OK) return result;
  }
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  flushing_ = run_time_error_ = false;
  return allocator_ ? allocator_->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseInputPin::CheckStreamingState() const {
  if (owning_filter().IsStopped()) return VFW_E_WRONG_STATE;
  if (flushing_) return S_FALSE;
  return run_time_error_ ? VFW_E_RUNTIME_ERROR : S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  const auto allocator = std::move(allocator_);
  return allocator ? allocator->Decommit() : S_OK;
}

}  // namespace dshow
