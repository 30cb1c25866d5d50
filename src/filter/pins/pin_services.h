// The small interfaces of an output pin, each an object that the pin aggregates.
#pragma once

#include <atomic>

#include "demux/config.h"
#include "dshow/locks.h"
#include "dshow/pos_pass_thru.h"
#include "modconfig/interfaces.h"
#include "spl/frame/stream_identifier.h"

namespace DMX {

/// A graph seeks through each of its renderers. With "Smart seek dispatching" only one pin passes that on.
class SeekDispatcher {
 public:
  // The dispatcher keeps a reference and reads the setting anew at each `Claim`, so the settings
  // object must outlive it.
  explicit SeekDispatcher(const QConfigExt& settings) : settings_(settings) {}

  /// Whether `owner` may seek: the first to ask since `Reset` may.
  bool Claim(const void* owner) {
    // A failed exchange writes the present owner into `claimed`, and the last test lets that owner
    // in again. Say A and B ask in turn: A finds null and is stored; when A asks again, the
    // exchange fails, `claimed` becomes A, and A passes; B also reads A there and is refused until
    // `Reset`. With the setting off nothing is stored, and both pass.
    const void* claimed = nullptr;
    return !settings_.m_bSmartSeekDispatching || owner_.compare_exchange_strong(claimed, owner) || claimed == owner;
  }
  void Reset() { owner_ = nullptr; }

 private:
  const QConfigExt& settings_;
  // Atomic because `Claim` takes no lock. The pointer is only compared, never dereferenced.
  std::atomic<const void*> owner_ = nullptr;
};

class DemuxerPinOutputSeeking final : public dshow::CPosPassThru {
 public:
  DemuxerPinOutputSeeking(IUnknown* pin, IPin& input, SeekDispatcher& dispatcher)
      : CPosPassThru(pin, input), dispatcher_(dispatcher) {}

  // A refused pin still answers S_OK, so a graph that seeks through each renderer sees no failure;
  // the positions passed in are then left as they were. The claim is taken by asking, and it stays
  // taken even if the base class then fails to seek.
  STDMETHODIMP SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop, DWORD stop_flags) override {
    return dispatcher_.Claim(GetOwner()) ? CPosPassThru::SetPositions(current, current_flags, stop, stop_flags) : S_OK;
  }

 private:
  SeekDispatcher& dispatcher_;
};

// Each getter copies the whole identifier under the lock and picks one field from the copy. Two
// getters called in a row may therefore straddle a `set_id` and describe two different streams.
// The data offset is const and needs no lock.
class IDemuxStreamInfoImpl final : public dshow::Implements<IDemuxStreamInfo> {
 public:
  IDemuxStreamInfoImpl(IUnknown* pin, const StreamIdentifier& id, uint32_t data_offset)
      : Extends(pin), data_offset_(data_offset), id_(id) {}

  STDMETHODIMP GetProgramNumber(UINT32* out) override { return dshow::SetOut(out, id().program_number); }
  STDMETHODIMP GetStreamId(UINT32* out) override { return dshow::SetOut(out, id().stream_id); }
  STDMETHODIMP GetSubStreamId(UINT32* out) override { return dshow::SetOut(out, id().sub_stream_id); }
  STDMETHODIMP GetPid(UINT32* out) override { return dshow::SetOut(out, id().pid); }
  STDMETHODIMP GetDataOffset(UINT32* out) override { return dshow::SetOut(out, data_offset_); }

  uint32_t data_offset() const { return data_offset_; }
  // Returns a copy, since a reference would be read after the lock is released.
  StreamIdentifier id() const {
    std::scoped_lock lock(lock_);
    return id_;
  }
  void set_id(const StreamIdentifier& id) {
    std::scoped_lock lock(lock_);
    id_ = id;
  }

 private:
  const uint32_t data_offset_;
  mutable dshow::CCritSec lock_;
  StreamIdentifier id_;
};

/// A pin has no parameters, but hosts expect the query for the interface to succeed.
class ModuleConfigSimple final : public dshow::Implements<IModuleConfig> {
 public:
  using Extends::Extends;

  // Each method fails with E_NOTIMPL and leaves its out parameters unwritten, so a caller must
  // test the result before it reads them.
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsDirty() override { return E_NOTIMPL; }
  STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP SetValue(const GUID*, const VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetValue(const GUID*, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetParamConfig(const GUID*, IParamConfig**) override { return E_NOTIMPL; }
  STDMETHODIMP HasParam(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP ResetToDefaults() override { return E_NOTIMPL; }
  STDMETHODIMP EnumParamIds(int*, GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP ApplyChanges(void*) override { return E_NOTIMPL; }
  STDMETHODIMP DiscardChanges() override { return E_NOTIMPL; }
  STDMETHODIMP SaveToRegistry(HKEY, const wchar_t*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP LoadFromRegistry(HKEY, const wchar_t*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP AddNotifySink(IModuleConfigSink*) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveNotifySink(IModuleConfigSink*) override { return E_NOTIMPL; }
};

}  // namespace DMX
