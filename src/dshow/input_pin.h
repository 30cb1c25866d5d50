// A pin into which an upstream filter pushes samples.
#pragma once

#include <atomic>

#include "dshow/pin.h"

namespace dshow {

/// A subclass supplies `CheckMediaType` and `Receive`.
class CBaseInputPin : public Extends<CBasePin, IMemInputPin> {
 public:
  STDMETHODIMP EndOfStream() override { return S_OK; }
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  /// Offers `allocator_`, which becomes a new `CMemAllocator` if there is none.
  STDMETHODIMP GetAllocator(IMemAllocator** out) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL read_only) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  /// Calls `Receive` for each sample until one does not answer S_OK.
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

  /// Ends a flush or run-time error and decommits the allocator; VFW_E_NO_ALLOCATOR without one.
  HRESULT Inactive() override;

  /// S_OK if data may be taken; else VFW_E_WRONG_STATE (stopped), S_FALSE (flushing) or VFW_E_RUNTIME_ERROR.
  HRESULT CheckStreamingState() const;
  bool IsFlushing() const { return flushing_; }
  bool HasRunTimeError() const { return run_time_error_; }

 protected:
  CBaseInputPin(CBaseFilter& filter, std::wstring_view name) : Extends(filter, PINDIR_INPUT, name) {}

  /// Decommits and releases the allocator.
  HRESULT BreakConnect() override;
  /// Refuses data until the next flush or stop. Nothing here calls it: a derived pin may, on an error that it cannot
  /// recover from; the filter's never refuses data this way.
  void SetRunTimeError() { run_time_error_ = true; }

  /// The allocator offered to the upstream pin, or chosen by it. Changes under the filter lock.
  ComPtr<IMemAllocator> allocator_;

 private:
  std::atomic<bool> flushing_ = false;
  std::atomic<bool> run_time_error_ = false;
};

}  // namespace dshow
