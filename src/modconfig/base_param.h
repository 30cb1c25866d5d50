// What all parameters share: identity, flags, valid values and the checks at the door of IParamConfig.
#pragma once

#include <optional>

#include "modconfig/interfaces.h"
#include "modconfig/valid_values.h"

namespace ModuleConfig {

class CModuleConfig;

struct ParamInfo {
  GUID id;
  const wchar_t* name;  ///< Shown to the user, and the name of the registry value. In static storage.
  bool read_only = false;
  bool visible = true;
  bool persistent = true;
  std::optional<CValidValues> valid_values;  ///< None: any value will do.
};

/// A value that is committed to a field of its owner's settings, and a pending one. It lives as long as its owner,
/// on which its references count, and works under the owner's configuration lock.
class CBaseParam : public IParamConfig {
 public:
  CBaseParam(const CBaseParam&) = delete;
  CBaseParam& operator=(const CBaseParam&) = delete;
  virtual ~CBaseParam() = default;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) final;
  STDMETHODIMP_(ULONG) AddRef() final;
  STDMETHODIMP_(ULONG) Release() final;

  STDMETHODIMP SetValue(const VARIANT* value, BOOL commit) final;
  STDMETHODIMP GetValue(VARIANT* value, BOOL committed) final;
  STDMETHODIMP SetVisible(BOOL visible) final;
  STDMETHODIMP IsVisible(BOOL* visible) final;
  STDMETHODIMP GetId(GUID* id) final;
  STDMETHODIMP GetName(BSTR* name) final;
  STDMETHODIMP IsReadOnly(BOOL* read_only) final;
  STDMETHODIMP GetInfo(VARIANT*, BSTR*, BSTR*, BOOL*, BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDefault(VARIANT* value) final;
  STDMETHODIMP Reserved() final { return E_NOTIMPL; }
  STDMETHODIMP GetValidValues(int*, VARIANT*, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetValueName(const VARIANT* value, BSTR* name) final;
  STDMETHODIMP GetValueByName(const wchar_t* name, VARIANT* value) final;

  // The owner's side, used with the configuration lock held.

  const ParamInfo& info() const { return info_; }
  void RestoreVisible(bool visible) { info_.visible = visible; }
  /// A pending value or a change of visibility waits to be committed.
  bool modified() const { return modified_; }
  void ClearModified() { modified_ = false; }

  virtual dshow::Variant Committed() const = 0;
  virtual dshow::Variant Pending() const = 0;
  virtual dshow::Variant Default() const = 0;
  /// Makes the committed value the pending one again.
  virtual void DiscardPending() = 0;
  /// An upper bound of the bytes that the parameter adds to a saved stream.
  virtual size_t GetPersistSize() const { return kFixedPersistSize; }

 protected:
  static constexpr size_t kFixedPersistSize = 44;

  CBaseParam(CModuleConfig& owner, const ParamInfo& info) : owner_(owner), info_(info) {}

  /// `SetValue` of a writable parameter.
  virtual HRESULT Set(const VARIANT& value, bool commit) = 0;

  void MarkModified() { modified_ = true; }
  /// Has the owner validate a value just committed; if it accepts, the parameter is no longer modified.
  HRESULT ValidateCommit();

 private:
  template <class Body>
  HRESULT Locked(Body&& body);

  CModuleConfig& owner_;
  ParamInfo info_;
  bool modified_ = false;
};

}  // namespace ModuleConfig
