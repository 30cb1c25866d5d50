// A module's parameters behind IModuleConfig: look-up, commit, change notification and persistence.
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

#include "dshow/locks.h"
#include "modconfig/params.h"

namespace ModuleConfig {

/// The object that embeds it supplies IUnknown; a derived constructor adds the parameters.
class CModuleConfig : public IModuleConfigEx {
 public:
  CModuleConfig(const CModuleConfig&) = delete;
  CModuleConfig& operator=(const CModuleConfig&) = delete;
  virtual ~CModuleConfig() = default;

  STDMETHODIMP GetClassID(CLSID* class_id) override;
  /// S_OK once a writable parameter's committed value or a visibility has changed since the object was last loaded
  /// from a stream or saved to one with `clear_dirty`.
  STDMETHODIMP IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  /// E_FAIL, with nothing changed, for a stream that is foreign, cut short or malformed.
  STDMETHODIMP Load(IStream* stream) override;
  STDMETHODIMP Save(IStream* stream, BOOL clear_dirty) override;
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

  STDMETHODIMP SetValue(const GUID* id, const VARIANT* value) override;
  STDMETHODIMP GetValue(const GUID* id, VARIANT* value) override;
  STDMETHODIMP GetParamConfig(const GUID* id, IParamConfig** param) override;
  STDMETHODIMP HasParam(const GUID* id) override;
  /// Here the defaults only become pending, and `ApplyChanges` leaves committing to `ValidateChanges`.
  STDMETHODIMP ResetToDefaults() override;
  STDMETHODIMP EnumParamIds(int* count, GUID* ids) override;
  STDMETHODIMP ApplyChanges(void* context) override;
  STDMETHODIMP DiscardChanges() override;
  STDMETHODIMP SaveToRegistry(HKEY root, const wchar_t* subkey, BOOL by_value) override;
  STDMETHODIMP LoadFromRegistry(HKEY root, const wchar_t* subkey, BOOL by_value) override;
  STDMETHODIMP AddNotifySink(IModuleConfigSink* sink) override;
  STDMETHODIMP RemoveNotifySink(IModuleConfigSink* sink) override;

  /// Writes each persistent, writable parameter as a value of its name. Returns the first failure.
  HRESULT SaveValuesToRegistry(HKEY root, const wchar_t* subkey);
  /// Makes the values found pending; whatever cannot be read is left alone. Creates a missing key, which holds
  /// nothing: S_OK, as for a host's first run. Fails only for a key that can be neither opened nor created.
  HRESULT LoadValuesFromRegistry(HKEY root, const wchar_t* subkey);

  /// What a saved stream would hold has changed.
  void MarkDirty() { dirty_ = true; }

  /// Held by every read and write of a parameter, through either interface, but not while sinks are called.
  dshow::CCritSec& GetConfigLock() const { return config_lock_; }

  /// Judges changed parameters, under the configuration lock. A failure leaves them marked as modified.
  virtual HRESULT ValidateChanges(int count, const GUID* ids, void* context) = 0;

 protected:
  CModuleConfig(const CLSID& class_id, uint32_t version) : class_id_(class_id), version_(version) {}

  /// Judges `version()`, which during a `Load` is the stream's.
  virtual HRESULT IsCompatibleVersion() = 0;
  uint32_t version() const { return version_; }

  /// Appends a parameter. The list is read without a lock, so it is for constructors only.
  template <class Param, class... Arguments>
  void AddParam(const ParamInfo& info, Arguments&&... arguments) {
    params_.push_back(std::make_unique<Param>(*this, info, std::forward<Arguments>(arguments)...));
  }

  /// What an operation does to each parameter; true if it is to be reported as changed.
  using Step = bool (*)(CBaseParam& param);
  /// Runs `step` over the parameters, has those it picks validated, and tells the sinks of them.
  HRESULT Change(Step step, void* context);
  /// Makes the default of a writable parameter pending; false if that could not be done.
  static bool MakeDefaultPending(CBaseParam& param);

  const std::vector<std::unique_ptr<CBaseParam>>& params() const { return params_; }

  /// For settings that match what the object was made with, as those that its owner loads when it starts.
  void ClearDirty() { dirty_ = false; }

 private:
  /// The committed value of each writable parameter, which a saved stream holds.
  std::vector<dshow::Variant> CommittedValues() const;

  CBaseParam* Find(const GUID& id) const;
  void NotifySinks(const std::vector<GUID>& ids);
  HRESULT LoadRecords(IStream& stream);
  HRESULT SaveStreamToRegistry(HKEY root, const wchar_t* subkey);
  HRESULT LoadStreamFromRegistry(HKEY root, const wchar_t* subkey);

  const CLSID class_id_;
  uint32_t version_;
  mutable dshow::CCritSec config_lock_;
  std::vector<std::unique_ptr<CBaseParam>> params_;
  std::atomic<bool> dirty_ = false;
  dshow::CCritSec sinks_lock_;  // Held while they are called.
  std::vector<IModuleConfigSink*> sinks_;
};

/// Adds the number that a host may keep with the module.
class CModuleConfigEx : public CModuleConfig {
 public:
  STDMETHODIMP SetExtValue(UINT64 value) override {
    ext_value_ = value;
    return S_OK;
  }
  STDMETHODIMP_(UINT64) GetExtValue() override { return ext_value_; }

 protected:
  using CModuleConfig::CModuleConfig;

 private:
  std::atomic<UINT64> ext_value_ = 0;
};

/// Adds the record to which the parameters are bound.
template <class Settings>
class CModuleConfigImpl : public CModuleConfigEx {
 protected:
  using CModuleConfigEx::CModuleConfigEx;

  Settings settings_;
};

}  // namespace ModuleConfig
