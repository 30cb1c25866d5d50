// IAMPushSource as the filter implements it.
#pragma once

#include "dshow/com_ptr.h"

namespace DMX {

/// The filter matches rates with its own clock, and knows neither latency nor offsets.
class PushSource : public IAMPushSource {
 public:
  STDMETHODIMP GetPushSourceFlags(ULONG* flags) override { return dshow::SetOut(flags, AM_PUSHSOURCECAPS_INTERNAL_RM); }
  STDMETHODIMP SetPushSourceFlags(ULONG) override { return E_NOTIMPL; }
  STDMETHODIMP GetLatency(REFERENCE_TIME*) override { return E_NOTIMPL; }
  STDMETHODIMP SetStreamOffset(REFERENCE_TIME) override { return E_NOTIMPL; }
  STDMETHODIMP GetStreamOffset(REFERENCE_TIME*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMaxStreamOffset(REFERENCE_TIME*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMaxStreamOffset(REFERENCE_TIME) override { return E_NOTIMPL; }

 protected:
  ~PushSource() = default;
};

}  // namespace DMX

DSHOW_INTERFACE_ID(DMX::PushSource, IID_IAMPushSource)
