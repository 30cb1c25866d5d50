// The filter's life, interfaces and states.
#include "filter/demuxer_filter.h"

#include "dshow/guard.h"
#include "filter/log.h"
#include "filter/setup_data.h"
#include "logging/time_text.h"

namespace DMX {
namespace {

// Only ever counts up, so a number is not used again when a filter goes; atomic, as filters may be
// created on several threads.
std::atomic<uint32_t> g_instances;

}  // namespace

HRESULT DemuxerFilter::CreateInstance(IUnknown* outer, std::unique_ptr<CUnknown>& object) {
  std::unique_ptr<DemuxerFilter> filter(new DemuxerFilter(outer));
  // If this fails, `object` stays as it was and the half-made filter is deleted on return.
  const HRESULT result = filter->InitFilter();
  if (SUCCEEDED(result)) object = std::move(filter);
  return result;
}

HRESULT DemuxerFilter::InitFilter() {
  // The increment comes first, so the first filter gets 1, and its log lines and its settings
  // carry the same number.
  log_context_ = settings_.m_dwInstance = ++g_instances;
  core_ = PUSH::CreateDemuxer(&settings_, this);
  if (!core_) return E_OUTOFMEMORY;
  LoadSettingsFromRegistry();
  // The function reads `core_` through `this`, so it is set only once the core exists, and the
  // destructor takes it back before the core goes.
  clock_wrapper_->SetSource([this] { return core_->GetTime(); });
  return S_OK;
}

DemuxerFilter::~DemuxerFilter() {
  // Without a core no settings were loaded, and saving would replace the host's by the defaults.
  if (!core_) return;
  // The clock is reference-counted and a client may keep it longer than the filter, so it must
  // lose its way to `core_` first. The pins follow, as they reach the core through `core()`.
  clock_wrapper_->SetSource(nullptr);
  output_pins_.RemoveAll();
  core_.reset();
  SaveSettingsToRegistry();
}

HRESULT DemuxerFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (iid == IID_IReferenceClock && GetConfig()->m_bClockEnable) return clock_wrapper_->QueryInterface(iid, out);
  if (iid == IID_IGuideData || iid == IID_IConnectionPointContainer) return guide_->QueryInterface(iid, out);
  // Withheld: the graph manager would go by it in choosing its clock and the streams' offsets.
  if (iid == IID_IAMPushSource) return E_NOINTERFACE;
  return Extends::NonDelegatingQueryInterface(iid, out);
}

dshow::ComPtr<dshow::CBasePin> DemuxerFilter::GetPin(int index) {
  if (index == 0) return &input_pin_;
  // Output pins are numbered from 1 here and from 0 in their list: index 3 is the list's entry 2.
  // `GetPinCount` adds the same one for the input pin.
  return output_pins_.GetAt(index - 1);
}

const dshow::AMOVIESETUP_FILTER* DemuxerFilter::GetSetupData() { return &kFilterSetup; }

STDMETHODIMP DemuxerFilter::GetPages(CAUUID* pages) {
  constexpr CLSID kPages[] = {CLSID_VelundaAboutPage, CLSID_VelundaSettingsPage};
  if (!pages) return E_POINTER;
  *pages = {std::size(kPages), static_cast<GUID*>(CoTaskMemAlloc(sizeof kPages))};
  if (!pages->pElems) return E_OUTOFMEMORY;
  // The caller owns the array and frees it with `CoTaskMemFree`.
  std::ranges::copy(kPages, pages->pElems);
  return S_OK;
}

STDMETHODIMP DemuxerFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  const HRESULT result = CBaseFilter::JoinFilterGraph(graph, name);
  if (SUCCEEDED(result)) encoder_notifier_.SetGraph(graph);
  return result;
}

STDMETHODIMP DemuxerFilter::GetState(DWORD timeout, FILTER_STATE* state) {
  const HRESULT result = CBaseFilter::GetState(timeout, state);
  return SUCCEEDED(result) && *state == State_Paused ? VFW_S_CANT_CUE : result;
}

STDMETHODIMP DemuxerFilter::Pause() {
  std::scoped_lock lock(GetFilterLock());
  LOG_DSHOW(kDebug, "trace");
  // Read before `SetState`, which would make it false every time. Pausing a running filter thus
  // leaves the streaming as it is.
  const bool starts = IsStopped();
  SetState(State_Paused);
  const HRESULT result = starts ? dshow::Guard([&] { return StartStreaming(); }) : S_OK;
  // The state is already paused, so `Stop` does not take the filter for stopped and undoes
  // whatever `StartStreaming` got done. The caller still gets the first error.
  if (FAILED(result)) Stop();
  return result;
}

STDMETHODIMP DemuxerFilter::Run(REFERENCE_TIME start) {
  return dshow::Guard([&] {
    LOG_DSHOW_AT(kDebug, log_sources::kDemuxerFilter, "Run", "RUN %s", logging::TimeToString(start).c_str());
    return CBaseFilter::Run(start);
  });
}

STDMETHODIMP DemuxerFilter::Stop() {
  return dshow::Guard([&] {
    std::scoped_lock lock(GetFilterLock());
    if (!IsStopped()) StopStreaming();
    return S_OK;
  });
}

HRESULT DemuxerFilter::StartStreaming() {
  seek_dispatcher_.Reset();
  input_pin_.Interrupt();
  std::scoped_lock lock(receive_lock_);
  if (const HRESULT result = output_pins_.ActivateAll(); FAILED(result)) return result;
  core_->Start();
  ResetCounters();
  QConfigExt::DBG_LOG(settings_);
  // The upstream pin commits its allocator itself; a ring that cannot be had fails each `Receive`.
  input_pin_.RefuseWhileStopped(false);
  input_pin_.Active();
  return S_OK;
}

void DemuxerFilter::StopStreaming() {
  LOG_DSHOW(kDebug, "trace");
  {
    // In one step, since interrupting the input drops the ring's bytes.
    std::scoped_lock lock(delivery_lock_);
    // Without the receive lock, which a waiting `Receive` may hold until `Inactive` interrupts it.
    ProcessRemainingData();
    input_pin_.Inactive();
  }
  // Taken only after the delivery lock is released, since the order is receive before delivery;
  // nesting them the other way could deadlock with a `Receive`.
  std::scoped_lock lock(receive_lock_);
  SetState(State_Stopped);
  core_->ResetClock();
  output_pins_.DeactivateAll();
  ResetCounters();
  output_pins_.BeginFlush();
  output_pins_.EndFlush();
  input_pin_.RefuseWhileStopped(true);
  input_pin_.Active();
}

}  // namespace DMX
