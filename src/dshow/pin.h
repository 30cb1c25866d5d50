// What input and output pins share: their name, their connection and the agreement on a media type.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "dshow/base_filter.h"
#include "dshow/media_type.h"

namespace dshow {

/// A part of its filter (see `PartOf`): hold it as a member or in a `PartPtr`. Connecting and disconnecting take
/// the filter lock; no query does. The virtual functions that are not COM's may throw.
class CBasePin : public Implements<IPin, IQualityControl> {
 public:
  /// Without a complete `type`, tries this pin's types and then the receiver's.
  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** out) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override { return SetOut(direction, direction_); }
  STDMETHODIMP QueryId(LPWSTR* id) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** out) override;
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }
  /// Quality messages go to the sink, if one is set.
  STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;
  STDMETHODIMP SetSink(IQualityControl* sink) override;

  /// S_OK accepts the type; anything else refuses it. Called from any thread.
  virtual HRESULT CheckMediaType(const CMediaType& type) = 0;
  /// The preferred types in order, then VFW_S_NO_MORE_ITEMS. Called from any thread.
  virtual HRESULT GetMediaType(int /*position*/, CMediaType& /*type*/) { return VFW_S_NO_MORE_ITEMS; }

  /// The filter leaves the stopped state, returns to it, or starts to run; under the filter lock.
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  virtual HRESULT Run(REFERENCE_TIME /*start*/) { return S_OK; }

  /// True from the end of `CompleteConnect` to the start of `BreakConnect`. Cheap enough to ask for each packet.
  bool IsConnected() const { return connected_.load(std::memory_order_acquire); }
  ComPtr<IPin> GetConnected() const;
  CMediaType CurrentMediaType() const;
  std::wstring Name() const;
  void SetName(std::wstring_view name);
  /// Puts the media type enumerators out of sync.
  void IncrementTypeVersion() { ++type_version_; }

 protected:
  CBasePin(CBaseFilter& filter, PIN_DIRECTION direction, std::wstring_view name);

  // The steps of a connection, all under the filter lock.

  /// Whether `peer` can be connected to at all; acquires nothing.
  virtual HRESULT CheckConnect(IPin& peer);
  /// Both pins have accepted the type, which `CurrentMediaType` gives.
  virtual HRESULT CompleteConnect(IPin& /*peer*/) { return S_OK; }
  /// Undoes `CompleteConnect`, also one that failed half-way.
  virtual HRESULT BreakConnect() { return S_OK; }

  /// Ends the connection whatever the filter's state; S_FALSE without one.
  HRESULT EndConnection();

  CBaseFilter& owning_filter() const { return filter_; }
  CCritSec& filter_lock() const { return filter_.GetFilterLock(); }

 private:
  HRESULT CheckCanConnect(IPin& peer);
  HRESULT TryTypesOf(IPin& proposer, IPin& receiver, const CMediaType& pattern);
  HRESULT AttemptConnection(IPin& peer, const CMediaType& type);
  void SetConnection(ComPtr<IPin> peer, CMediaType type);

  CBaseFilter& filter_;
  const PIN_DIRECTION direction_;
  std::atomic<bool> connected_ = false;
  std::atomic<uint32_t> type_version_ = 0;
  std::atomic<IQualityControl*> quality_sink_ = nullptr;  ///< Not counted, as the interface demands.

  mutable CCritSec fields_lock_;  ///< Guards the rest; nothing is locked under it.
  std::wstring name_;
  ComPtr<IPin> peer_;
  CMediaType type_;
};

}  // namespace dshow
