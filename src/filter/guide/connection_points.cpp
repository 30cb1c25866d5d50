#include "filter/guide/connection_points.h"

#include <olectl.h>

#include "dshow/enumerator.h"

namespace DMX_IGD {

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  dshow::ComPtr<IGuideDataEvent> events;
  if (const HRESULT result = events.QueryFrom(sink); FAILED(result)) return result;
  return dshow::Guard([&] {
    std::scoped_lock lock(mutex_);
    sinks_.emplace(next_cookie_, events);
    *cookie = next_cookie_++;
    AddRef();
    return S_OK;
  });
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
  std::unique_lock lock(mutex_);
  const auto removed = sinks_.extract(cookie);  // Released after the lock.
  lock.unlock();
  if (!removed) return E_FAIL;
  Release();
  return S_OK;
}

std::vector<dshow::ComPtr<IGuideDataEvent>> ConnectionPoint::GetSinks() const {
  std::scoped_lock lock(mutex_);
  std::vector<dshow::ComPtr<IGuideDataEvent>> sinks;
  for (const auto& [cookie, sink] : sinks_) sinks.push_back(sink);
  return sinks;
}

STDMETHODIMP ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** out) {
  return dshow::Guard([&] {
    using Point = dshow::ComPtr<IConnectionPoint>;
    auto source =
        dshow::ListSource<IConnectionPoint*>(std::vector<Point>{&point_}, [](Point point) { return point.Detach(); });
    source.skip_fails = dshow::SkipFails::kAtEnd;
    return dshow::Enumerate(std::move(source), out);
  });
}

STDMETHODIMP ConnectionPointContainer::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return iid == IID_IGuideDataEvent ? dshow::ComPtr(&point_).CopyTo(out) : CONNECT_E_NOCONNECTION;
}

}  // namespace DMX_IGD
