// Where clients advise the sinks that the guide tells of new services and events.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "dshow/guide_data.h"
#include "dshow/unknown.h"

namespace DMX_IGD {

/// A part of its container. Each advised sink counts as a reference, and so keeps the provider alive.
class ConnectionPoint final : public dshow::Implements<IConnectionPoint> {
 public:
  explicit ConnectionPoint(IConnectionPointContainer* container)
      : Extends(dshow::PartOf{container}), container_(container) {}

  STDMETHODIMP GetConnectionInterface(IID* iid) override { return dshow::SetOut(iid, IID_IGuideDataEvent); }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override {
    return dshow::ComPtr(container_).CopyTo(out);
  }
  /// Cookies count up from 0.
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  /// A copy in cookie order, so that a sink may unadvise while it is called.
  std::vector<dshow::ComPtr<IGuideDataEvent>> GetSinks() const;

 private:
  IConnectionPointContainer* const container_;
  mutable std::mutex mutex_;
  std::map<DWORD, dshow::ComPtr<IGuideDataEvent>> sinks_;
  DWORD next_cookie_ = 0;
};

/// A part of the provider, with the one point for `IGuideDataEvent`.
class ConnectionPointContainer final : public dshow::Implements<IConnectionPointContainer> {
 public:
  explicit ConnectionPointContainer(IUnknown* provider) : Extends(dshow::PartOf{provider}) {}

  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

  const ConnectionPoint& point() const { return point_; }

 private:
  ConnectionPoint point_{this};
};

}  // namespace DMX_IGD
