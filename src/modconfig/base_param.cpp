/*
 * Implements what parameters have in common: argument checks, locking and look-up among the valid
 * values. Calls that touch the value or the visibility run under the owner's configuration lock
 * and leave the typed work to `Set`, `Committed`, `Pending` and `Default` of the derived class.
 * The id, the name, the read-only flag and the valid values are read without that lock, since
 * nothing changes them after construction.
 */
#include "modconfig/base_param.h"

#include <algorithm>

#include "dshow/guard.h"
#include "dshow/unknown.h"
#include "modconfig/module_config.h"

namespace ModuleConfig {
namespace {

/// Of several entries that fit, the last one counts.
template <class Predicate>
HRESULT GetLastLimit(const ParamInfo& info, Predicate fits, VARIANT* value, BSTR* name) {
  // A parameter without a list gets an empty one here, so the search fails with E_UNEXPECTED.
  const CValidValues limits = info.valid_values.value_or(CValidValues());
  // Searches from the back: if entries 0 and 2 both fit, entry 2 is found.
  const auto found = std::find_if(limits.rbegin(), limits.rend(), fits);
  if (found == limits.rend()) return E_UNEXPECTED;
  return dshow::Guard([&] {
    found->Get(value, name);
    return S_OK;
  });
}

}  // namespace

// Holds the lock until `body` has returned, so that storing a value and having the owner validate
// it are one step to other threads.
template <class Body>
HRESULT CBaseParam::Locked(Body&& body) {
  std::scoped_lock lock(owner_.GetConfigLock());
  return dshow::Guard(body);
}

STDMETHODIMP CBaseParam::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IParamConfig && iid != IID_IUnknown) return E_NOINTERFACE;
  return dshow::GetInterface<IParamConfig>(this, out);
}

STDMETHODIMP_(ULONG) CBaseParam::AddRef() { return owner_.AddRef(); }

STDMETHODIMP_(ULONG) CBaseParam::Release() { return owner_.Release(); }

STDMETHODIMP CBaseParam::SetValue(const VARIANT* value, BOOL commit) {
  if (!value) return E_POINTER;
  if (info_.read_only) return E_ACCESSDENIED;
  return Locked([&] { return Set(*value, commit); });
}

STDMETHODIMP CBaseParam::GetValue(VARIANT* value, BOOL committed) {
  if (!value) return E_POINTER;
  // `SetValue` refuses a read-only parameter, so its pending value means nothing and the committed
  // one is given whatever was asked for.
  return Locked(
      [&] { return dshow::SetOut(value, (committed || info_.read_only ? Committed() : Pending()).Detach()); });
}

STDMETHODIMP CBaseParam::GetDefault(VARIANT* value) {
  if (!value) return E_POINTER;
  return Locked([&] { return dshow::SetOut(value, Default().Detach()); });
}

STDMETHODIMP CBaseParam::SetVisible(BOOL visible) {
  return Locked([&] {
    // Unlike a value, visibility changes at once.
    if (std::exchange(info_.visible, visible != FALSE) != (visible != FALSE)) owner_.MarkDirty();
    // Puts the parameter among those that the next `ApplyChanges` validates and reports, even if
    // the flag already had this value.
    MarkModified();
    return S_OK;
  });
}

STDMETHODIMP CBaseParam::IsVisible(BOOL* visible) {
  return Locked([&] { return dshow::SetOut(visible, info_.visible); });
}

STDMETHODIMP CBaseParam::GetId(GUID* id) { return dshow::SetOut(id, info_.id); }

STDMETHODIMP CBaseParam::GetName(BSTR* name) {
  if (!name) return E_POINTER;
  return dshow::Guard([&] { return dshow::SetOut(name, dshow::Bstr(info_.name).Detach()); });
}

STDMETHODIMP CBaseParam::IsReadOnly(BOOL* read_only) { return dshow::SetOut(read_only, info_.read_only); }

STDMETHODIMP CBaseParam::GetValueName(const VARIANT* value, BSTR* name) {
  if (!value || !name) return E_POINTER;
  const auto fits = [&](const CParamLimit& limit) { return limit.Matches(*value); };
  return GetLastLimit(info_, fits, nullptr, name);
}

STDMETHODIMP CBaseParam::GetValueByName(const wchar_t* name, VARIANT* value) {
  if (!name || !value) return E_POINTER;
  // The comparison is exact, so case counts.
  const auto fits = [&](const CParamLimit& limit) { return std::wstring_view(limit.name) == name; };
  return GetLastLimit(info_, fits, value, nullptr);
}

// Expects the lock to be held, as it is when `Set` runs. After a failure nothing here restores the
// field.
HRESULT CBaseParam::ValidateCommit() {
  const HRESULT result = owner_.ValidateChanges(1, &info_.id, nullptr);
  if (SUCCEEDED(result)) ClearModified();
  return result;
}

}  // namespace ModuleConfig
