// What every filter has: a state, a clock, a graph and a list of pins.
#pragma once

#include <atomic>
#include <string>

#include "dshow/locks.h"
#include "dshow/unknown.h"

namespace dshow {

class CBasePin;
struct AMOVIESETUP_FILTER;

/// Only the state changes take the filter lock. Every query works without it, so streaming threads, ours and other
/// filters', can ask while a `Stop` waits for them.
class CBaseFilter : public Implements<IBaseFilter, IAMovieSetup> {
 public:
  STDMETHODIMP GetClassID(CLSID* clsid) override { return SetOut(clsid, clsid_); }
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  /// Pauses first when stopped.
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD, FILTER_STATE* out) override { return SetOut(out, state()); }
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** out) override { return clock().CopyTo(out); }
  STDMETHODIMP EnumPins(IEnumPins** out) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** out) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP Register() override;
  STDMETHODIMP Unregister() override;

  /// Both are called from any thread, with or without the filter lock. Null past the last pin.
  virtual int GetPinCount() = 0;
  virtual ComPtr<CBasePin> GetPin(int index) = 0;
  /// What `Register` tells the filter mapper; null for nothing.
  virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

  /// Puts the pin enumerators out of sync; call it whenever a pin comes or goes.
  void IncrementPinVersion() { ++pin_version_; }
  /// Sends an EC_... event to the graph; E_NOTIMPL outside one.
  HRESULT NotifyEvent(LONG code, LONG_PTR first, LONG_PTR second);
  /// The clock's time less the start time of the last `Run`; VFW_E_NO_CLOCK without a clock.
  HRESULT StreamTime(REFERENCE_TIME& time) const;

  /// Serialises state changes and the connections of the pins.
  CCritSec& GetFilterLock() { return filter_lock_; }
  FILTER_STATE state() const { return state_; }
  bool IsStopped() const { return state_ == State_Stopped; }
  ComPtr<IReferenceClock> clock() const;

 protected:
  CBaseFilter(IUnknown* outer, REFCLSID clsid) : Extends(outer), clsid_(clsid) {}

  /// For overrides of `Stop` and `Pause`; under the filter lock.
  void SetState(FILTER_STATE state) { state_ = state; }

 private:
  /// Visits all of them, and returns the first failure.
  HRESULT ForConnectedPins(auto action);

  const CLSID clsid_;
  CCritSec filter_lock_;
  std::atomic<FILTER_STATE> state_ = State_Stopped;
  std::atomic<REFERENCE_TIME> start_time_ = 0;
  std::atomic<uint32_t> pin_version_ = 0;

  mutable CCritSec fields_lock_;  ///< Guards the next three; nothing is locked under it.
  ComPtr<IReferenceClock> clock_;
  IFilterGraph* graph_ = nullptr;  ///< Not counted: the graph holds the filter.
  std::wstring name_;

  CCritSec event_lock_;  ///< Held while an event is sent, so that the graph cannot leave meanwhile.
  IMediaEventSink* event_sink_ = nullptr;
};

}  // namespace dshow
