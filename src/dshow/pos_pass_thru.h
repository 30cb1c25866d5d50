// Passes seeking calls on to the filter upstream.
#pragma once

#include "dshow/unknown.h"

namespace dshow {

/// Every call goes to the pin that `input` is connected to; E_NOTIMPL if there is none or it cannot seek.
class CPosPassThru : public Implements<IMediaSeeking, IMediaPosition> {
 public:
  /// `input` is not counted: it belongs to the same filter.
  CPosPassThru(PartOf filter, IPin& input) : Extends(filter), input_(input) {}
  /// Aggregated by `outer`, an output pin.
  CPosPassThru(IUnknown* outer, IPin& input) : Extends(outer), input_(input) {}

  STDMETHODIMP GetCapabilities(DWORD* out) override { return Pass(&IMediaSeeking::GetCapabilities, out); }
  STDMETHODIMP CheckCapabilities(DWORD* wanted) override { return Pass(&IMediaSeeking::CheckCapabilities, wanted); }
  STDMETHODIMP IsFormatSupported(const GUID* id) override { return Pass(&IMediaSeeking::IsFormatSupported, id); }
  STDMETHODIMP QueryPreferredFormat(GUID* out) override { return Pass(&IMediaSeeking::QueryPreferredFormat, out); }
  STDMETHODIMP GetTimeFormat(GUID* out) override { return Pass(&IMediaSeeking::GetTimeFormat, out); }
  STDMETHODIMP IsUsingTimeFormat(const GUID* id) override { return Pass(&IMediaSeeking::IsUsingTimeFormat, id); }
  STDMETHODIMP SetTimeFormat(const GUID* id) override { return Pass(&IMediaSeeking::SetTimeFormat, id); }
  STDMETHODIMP GetDuration(LONGLONG* out) override { return Pass(&IMediaSeeking::GetDuration, out); }
  STDMETHODIMP GetStopPosition(LONGLONG* out) override { return Pass(&IMediaSeeking::GetStopPosition, out); }
  STDMETHODIMP GetCurrentPosition(LONGLONG* out) override { return Pass(&IMediaSeeking::GetCurrentPosition, out); }
  STDMETHODIMP ConvertTimeFormat(LONGLONG* out, const GUID* to, LONGLONG time, const GUID* from) override {
    return Pass(&IMediaSeeking::ConvertTimeFormat, out, to, time, from);
  }
  STDMETHODIMP SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop, DWORD stop_flags) override {
    return Pass(&IMediaSeeking::SetPositions, current, current_flags, stop, stop_flags);
  }
  STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override {
    return Pass(&IMediaSeeking::GetPositions, current, stop);
  }
  STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override {
    return Pass(&IMediaSeeking::GetAvailable, earliest, latest);
  }
  STDMETHODIMP SetRate(double rate) override { return Pass(&IMediaSeeking::SetRate, rate); }
  STDMETHODIMP GetRate(double* out) override { return Pass(&IMediaSeeking::GetRate, out); }
  STDMETHODIMP GetPreroll(LONGLONG* out) override { return Pass(&IMediaSeeking::GetPreroll, out); }

  STDMETHODIMP get_Duration(REFTIME* out) override { return Pass(&IMediaPosition::get_Duration, out); }
  STDMETHODIMP put_CurrentPosition(REFTIME time) override { return Pass(&IMediaPosition::put_CurrentPosition, time); }
  STDMETHODIMP get_CurrentPosition(REFTIME* out) override { return Pass(&IMediaPosition::get_CurrentPosition, out); }
  STDMETHODIMP get_StopTime(REFTIME* out) override { return Pass(&IMediaPosition::get_StopTime, out); }
  STDMETHODIMP put_StopTime(REFTIME time) override { return Pass(&IMediaPosition::put_StopTime, time); }
  STDMETHODIMP get_PrerollTime(REFTIME* out) override { return Pass(&IMediaPosition::get_PrerollTime, out); }
  STDMETHODIMP put_PrerollTime(REFTIME time) override { return Pass(&IMediaPosition::put_PrerollTime, time); }
  STDMETHODIMP put_Rate(double rate) override { return Pass(&IMediaPosition::put_Rate, rate); }
  STDMETHODIMP get_Rate(double* out) override { return Pass(&IMediaPosition::get_Rate, out); }
  STDMETHODIMP CanSeekForward(LONG* out) override { return Pass(&IMediaPosition::CanSeekForward, out); }
  STDMETHODIMP CanSeekBackward(LONG* out) override { return Pass(&IMediaPosition::CanSeekBackward, out); }

  // Automation clients reach the upstream object's IMediaPosition in the same way.
  STDMETHODIMP GetTypeInfoCount(UINT* out) override { return Dispatch(&IDispatch::GetTypeInfoCount, out); }
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override {
    return Dispatch(&IDispatch::GetTypeInfo, index, locale, out);
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* out) override {
    return Dispatch(&IDispatch::GetIDsOfNames, iid, names, count, locale, out);
  }
  STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                      EXCEPINFO* exception, UINT* bad_argument) override {
    return Dispatch(&IDispatch::Invoke, member, iid, locale, flags, arguments, result, exception, bad_argument);
  }

 private:
  template <class Interface, class Method>
  HRESULT Pass(Method Interface::*method, const auto&... arguments) {
    ComPtr<IPin> peer;
    input_.ConnectedTo(peer.Put());
    const auto upstream = peer.As<Interface>();
    return upstream ? (*upstream.*method)(arguments...) : E_NOTIMPL;
  }

  template <class Method>
  HRESULT Dispatch(Method IDispatch::*method, const auto&... arguments) {
    return Pass<IMediaPosition, Method>(method, arguments...);
  }

  IPin& input_;
};

}  // namespace dshow
