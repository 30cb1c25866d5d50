/*
 * Carries a filter through its stopped, paused and running states and passes each change on to its
 * connected pins. State changes are serialised by `filter_lock_`, while the clock, name and graph
 * have `fields_lock_`, so they can be read during a change. Events have a third lock. Pins are
 * found by asking `GetPin` for rising indices until it returns null, so the indices must have no
 * holes.
 */
#include "dshow/base_filter.h"

#include "dshow/enumerator.h"
#include "dshow/pin.h"
#include "dshow/registration.h"

namespace dshow {

HRESULT CBaseFilter::ForConnectedPins(auto action) {
  HRESULT first_failure = S_OK;
  for (int index = 0; const ComPtr<CBasePin> pin = GetPin(index); ++index) {
    const HRESULT result = pin->IsConnected() ? Guard([&] { return action(*pin); }) : S_OK;
    // A failure does not end the loop: the remaining pins are still called, which `Stop` needs to
    // stop them all, and the first error is the one reported.
    if (FAILED(result) && SUCCEEDED(first_failure)) first_failure = result;
  }
  return first_failure;
}

STDMETHODIMP CBaseFilter::Stop() {
  std::scoped_lock lock(filter_lock_);
  if (IsStopped()) return S_OK;
  state_ = State_Stopped;
  return ForConnectedPins([](CBasePin& pin) {
    // An upstream filter that only passes samples on may never name an allocator; the pin has stopped all the same.
    const HRESULT result = pin.Inactive();
    return result == VFW_E_NO_ALLOCATOR ? S_OK : result;
  });
}

STDMETHODIMP CBaseFilter::Pause() {
  std::scoped_lock lock(filter_lock_);
  // Coming from the running state, the pins are already active, so only the state changes.
  if (state_.exchange(State_Paused) != State_Stopped) return S_OK;
  const HRESULT result = ForConnectedPins([](CBasePin& pin) { return pin.Active(); });
  // Some pins may be active by now, so all are stopped again. The caller still gets the error from
  // `Active`, not the result of `Stop`.
  if (FAILED(result)) CBaseFilter::Stop();
  return result;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start) {
  std::scoped_lock lock(filter_lock_);
  // Set before any pin starts, so that `StreamTime` already counts from the new start when pins
  // ask for it. A filter that is running takes the new start without its pins being called.
  start_time_ = start;
  HRESULT result = IsStopped() ? Pause() : S_OK;
  if (FAILED(result) || state_ == State_Running) return result;
  result = ForConnectedPins([&](CBasePin& pin) { return pin.Run(start); });
  if (SUCCEEDED(result)) state_ = State_Running;
  return result;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  ComPtr<IReferenceClock> other(clock);  // The previous clock is released after the lock.
  std::scoped_lock lock(fields_lock_);
  std::swap(clock_, other);
  return S_OK;
}

ComPtr<IReferenceClock> CBaseFilter::clock() const {
  std::scoped_lock lock(fields_lock_);
  return clock_;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& time) const {
  const auto source = clock();
  const HRESULT result = source ? source->GetTime(&time) : VFW_E_NO_CLOCK;
  if (FAILED(result)) return result;
  // With the clock at 105 s and a start of 100 s, the stream time is 5 s; before the start it is
  // negative.
  time -= start_time_;
  return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** out) {
  const auto fetch = [this](size_t index, IPin*& pin) {
    // The reference that `GetPin` returned passes to whoever receives the pin, who must release
    // it.
    pin = GetPin(static_cast<int>(index)).Detach();
    return pin != nullptr;
  };
  return Enumerate(EnumSource<IPin*>{.owner = GetOwner(),
                                     .count = [this] { return GetPinCount(); },
                                     .fetch = fetch,
                                     .version = [this] { return pin_version_.load(); }},
                   out);
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** out) {
  if (!id || !out) return E_POINTER;
  *out = nullptr;
  return Guard([&] {
    for (int index = 0; const ComPtr<CBasePin> pin = GetPin(index); ++index) {
      if (pin->Name() == id) return pin.CopyTo(out);
    }
    return VFW_E_NOT_FOUND;
  });
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  std::scoped_lock lock(fields_lock_);
  *info = {.pGraph = ComPtr<IFilterGraph>(graph_).Detach()};
  // The assignment above zeroed the array, so stopping one character short leaves a terminator
  // even after a name that is cut.
  name_.copy(info->achName, MAX_FILTER_NAME - 1);
  return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  return Guard([&] {
    const auto sink = Query<IMediaEventSink>(graph);
    // `NotifyEvent` holds this lock during the call to the sink, so the graph cannot be replaced
    // in the middle of a notification. Where both locks are needed, this one is taken first.
    std::scoped_lock events(event_lock_);
    std::scoped_lock fields(fields_lock_);
    name_ = name ? name : L"";
    graph_ = graph;
    event_sink_ = sink.get();
    return S_OK;
  });
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR first, LONG_PTR second) {
  std::scoped_lock lock(event_lock_);
  return event_sink_ ? event_sink_->Notify(code, first, second) : E_NOTIMPL;
}

STDMETHODIMP CBaseFilter::Register() {
  const AMOVIESETUP_FILTER* const setup = GetSetupData();
  return setup ? RegisterFilter(*setup) : S_FALSE;
}

STDMETHODIMP CBaseFilter::Unregister() {
  const AMOVIESETUP_FILTER* const setup = GetSetupData();
  return setup ? UnregisterFilter(*setup) : S_FALSE;
}

}  // namespace dshow
