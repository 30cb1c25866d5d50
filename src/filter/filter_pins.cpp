// How output pins come and go, at the word of the core or of the host.
#include "dshow/guard.h"
#include "dshow/guid_names.h"
#include "dshow/output_queue.h"
#include "filter/demuxer_filter.h"
#include "filter/log.h"

#define LOG_PINS(level, function, ...) LOG_DSHOW_AT(level, log_sources::kDemuxerFilter, function, __VA_ARGS__)

namespace DMX {

IDemuxerPinOutput* DemuxerFilter::CreateOutputPin(const wchar_t* name, const std::optional<LanguageCode>& language,
                                                  const StreamIdentifier& id,
                                                  const SPL::BaseStreamDescriptor* descriptor, uint32_t data_offset) {
  if (configuration_ != Configuration::kAutomatic) return nullptr;
  IDemuxerPinOutput* output = nullptr;
  const HRESULT result = dshow::Guard([&] {
    auto pin = dshow::MakePart<DemuxerPinOutput>(*this, name, id, data_offset, language);
    BuildMediaTypes(pin->media_types(), descriptor);
    output = pin->GetPinOutput();
    output_pins_.Add(std::move(pin));
    return S_OK;
  });
  if (FAILED(result)) return nullptr;
  OnPinsChanged();
  return output;
}

bool DemuxerFilter::RemoveOutputPin(IDemuxerPinOutput* pin) {
  if (configuration_ != Configuration::kAutomatic || GetConfig()->m_bDisableDestroyPins) return false;
  bool removed = false;
  // Without the filter lock, which comes before the delivery lock held here: a pin that is not connected has neither
  // a peer nor a queue to end.
  dshow::Guard([&] {
    removed = output_pins_.RemoveUnconnected(pin);
    return S_OK;
  });
  if (removed) OnPinsChanged();
  return removed;
}

void DemuxerFilter::OnInitDone(uint32_t code) {
  if (code == 0) SetStreamDetected(true, static_cast<uint32_t>(core_->GetValue(ValueId::kStreamType)));
}

STDMETHODIMP DemuxerFilter::CreateOutputPin(AM_MEDIA_TYPE* type, LPWSTR name, IPin** out) {
  if (!type || !name || !out) return E_POINTER;
  *out = nullptr;
  return dshow::Guard([&] {
    LOG_PINS(kDebug, "CreateOutputPin", "%ls, major type: %s, sub type: %s", name, GUID_NAME(type->majortype),
             GUID_NAME(type->subtype));
    if (!SetStreamTypeConfigured(Configuration::kHostPins)) return VFW_E_WRONG_STATE;
    // The host finds its pins by their names alone. Automatic pins are gone by now unless they are kept.
    if (output_pins_.FindByName(name)) return VFW_E_DUPLICATE_NAME;
    dshow::CMediaType offered(*type);
    // For LPCM a host passes the size of the header before each payload as the sample size.
    const ULONG data_offset =
        offered.subtype == MEDIASUBTYPE_DVD_LPCM_AUDIO ? std::exchange(offered.lSampleSize, 0) : 0;
    auto pin = dshow::MakePart<DemuxerPinOutput>(*this, name, StreamIdentifier(), data_offset);
    pin->media_types().AddMediaType(offered);
    const dshow::ComPtr<IPin> reference(pin.get());
    output_pins_.Add(std::move(pin));
    OnPinsChanged();
    return reference.CopyTo(out);
  });
}

STDMETHODIMP DemuxerFilter::SetOutputPinMediaType(LPWSTR name, AM_MEDIA_TYPE* type) {
  if (!name || !type) return E_POINTER;
  return dshow::Guard([&] {
    LOG_PINS(kDebug, "SetOutputPinMediaType", "%ls, major type: %s, sub type: %s", name, GUID_NAME(type->majortype),
             GUID_NAME(type->subtype));
    const OutPins::Pin pin = output_pins_.FindByName(name);
    if (!pin) return E_FAIL;
    pin->media_types().ReplaceMediaTypes(*type);
    pin->IncrementTypeVersion();
    return S_OK;
  });
}

STDMETHODIMP DemuxerFilter::DeleteOutputPin(LPWSTR name) {
  if (!name) return E_POINTER;
  LOG_PINS(kVerbose, "DeleteOutputPin", "%ls", name);
  // Removing a pin ends its queue, and takes the filter lock, which a stop holds while it waits for the queues.
  if (dshow::COutputQueue::IsQueueThread()) {
    LOG_PINS(kWarning, "DeleteOutputPin", "refused on an output queue's thread: %ls", name);
    return VFW_E_WRONG_STATE;
  }
  return dshow::Guard([&] {
    std::scoped_lock lock(GetFilterLock());
    if (!output_pins_.Remove(name)) return VFW_E_NOT_FOUND;
    IncrementPinVersion();
    return S_OK;
  });
}

void DemuxerFilter::OnPinsChanged() {
  IncrementPinVersion();
  NotifyEvent(EC_GRAPH_CHANGED, 0, 0);
}

void DemuxerFilter::RemoveAllOutputPins() {
  output_pins_.RemoveAll();
  OnPinsChanged();
}

bool DemuxerFilter::SetStreamTypeConfigured(Configuration configuration) {
  if (configuration == Configuration::kAutomatic) return true;
  // Only a first call that removes the pins takes locks, so from then on a sink may ask for pins and maps on the
  // streaming thread or on a queue's.
  if (configuration_ == Configuration::kAutomatic && GetConfig()->m_bDisableDestroyPins) {
    auto automatic = Configuration::kAutomatic;
    configuration_.compare_exchange_strong(automatic, configuration);
  } else if (configuration_ == Configuration::kAutomatic) {
    // Removing a pin waits for its queue's thread, and a stop waits for it under the filter lock: a sink that asked
    // from its `Receive` would wait for itself.
    if (dshow::COutputQueue::IsQueueThread()) {
      LOG_DSHOW(kWarning, "refused on an output queue's thread: the automatic pins cannot be removed there");
      return false;
    }
    std::scoped_lock state(GetFilterLock());
    std::scoped_lock delivery(delivery_lock_);
    if (configuration_ == Configuration::kAutomatic) {
      LOG_DSHOW(kVerbose, "reset internal state");
      core_->ResetParser();
      SetStreamDetected(false, 0);
      RemoveAllOutputPins();
      ResetCounters();
      configuration_ = configuration;
    }
  }
  if (configuration != Configuration::kHostPins) configuration_ = configuration;
  return true;
}

void DemuxerFilter::OnInputDisconnect() {
  std::scoped_lock lock(delivery_lock_);
  SetStreamDetected(false, 0);
  if (configuration_ == Configuration::kAutomatic) {
    core_->Reset();
    RemoveAllOutputPins();
  }
  ResetCounters();
}

}  // namespace DMX
