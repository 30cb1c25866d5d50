/*
 * Finds parameters by id, commits or discards their changes as a batch and tells the sinks.
 * `ApplyChanges`, `DiscardChanges` and `ResetToDefaults` all run through `Change` and differ in
 * the step that picks the parameters. `Change` holds the configuration lock while the steps run
 * and `ValidateChanges` judges, and gives it up before the sinks are called under a lock of their
 * own. Access to a single value goes to the parameter, which does its own locking.
 */
#include "modconfig/module_config.h"

#include <algorithm>

#include "dshow/guard.h"
#include "modconfig/variant_data.h"

namespace ModuleConfig {
namespace {

// Equal numbers of different types count as different: 5 as VT_I4 is not 5 as VT_UI4. Objects are
// compared by pointer, not by content.
bool SameValue(const VARIANT& one, const VARIANT& other) {
  if (one.vt != other.vt) return false;
  // A null string reads as an empty one.
  if (one.vt == VT_BSTR) {
    return std::wstring_view(one.bstrVal, SysStringLen(one.bstrVal)) ==
           std::wstring_view(other.bstrVal, SysStringLen(other.bstrVal));
  }
  if (one.vt == VT_UNKNOWN) return one.punkVal == other.punkVal;
  return std::ranges::equal(DataOf(one), DataOf(other));
}

}  // namespace

// Returns null for an unknown id. It needs no lock, since the list is complete once the object is
// constructed.
CBaseParam* CModuleConfig::Find(const GUID& id) const {
  const auto found = std::ranges::find_if(params_, [&](const auto& param) { return param->info().id == id; });
  return found == params_.end() ? nullptr : found->get();
}

STDMETHODIMP CModuleConfig::GetClassID(CLSID* class_id) { return dshow::SetOut(class_id, class_id_); }

STDMETHODIMP CModuleConfig::SetValue(const GUID* id, const VARIANT* value) {
  if (!id || !value) return E_POINTER;
  // The value only becomes pending, except that an object parameter stores it in its field at
  // once.
  CBaseParam* const param = Find(*id);
  // As `GetValue` and `GetParamConfig` answer an id that they do not know.
  return param ? param->SetValue(value, FALSE) : E_INVALIDARG;
}

STDMETHODIMP CModuleConfig::GetValue(const GUID* id, VARIANT* value) {
  if (!id || !value) return E_POINTER;
  // Leaves VT_EMPTY in `value` if the id is unknown.
  VariantInit(value);
  CBaseParam* const param = Find(*id);
  return param ? param->GetValue(value, TRUE) : E_INVALIDARG;
}

STDMETHODIMP CModuleConfig::GetParamConfig(const GUID* id, IParamConfig** param) {
  if (!id || !param) return E_POINTER;
  *param = dshow::ComPtr<IParamConfig>(Find(*id)).Detach();
  return *param ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CModuleConfig::HasParam(const GUID* id) {
  if (!id) return E_POINTER;
  return Find(*id) ? S_OK : S_FALSE;
}

STDMETHODIMP CModuleConfig::EnumParamIds(int* count, GUID* ids) {
  if (!count) return E_POINTER;
  // The caller learns the full number in any case. With 5 parameters and room for 3, `count`
  // becomes 5, no id is written and the answer is S_FALSE.
  const int room = std::exchange(*count, static_cast<int>(params_.size()));
  if (!ids || room < *count) return S_FALSE;
  for (const auto& param : params_) *ids++ = param->info().id;
  return S_OK;
}

STDMETHODIMP CModuleConfig::ApplyChanges(void* context) {
  // Read-only parameters are reported on each call, changed or not.
  return Change([](CBaseParam& param) { return param.modified() || param.info().read_only; }, context);
}

STDMETHODIMP CModuleConfig::DiscardChanges() {
  const auto discard = [](CBaseParam& param) {
    // `DiscardPending` leaves the modified mark set, so the parameter is still reported; `Change`
    // clears the mark after validation. A change of visibility is not undone.
    if (param.modified()) param.DiscardPending();
    return param.modified();
  };
  return Change(discard, nullptr);
}

STDMETHODIMP CModuleConfig::ResetToDefaults() { return Change(&MakeDefaultPending, nullptr); }

bool CModuleConfig::MakeDefaultPending(CBaseParam& param) {
  dshow::Variant value;
  // Both calls take the configuration lock that `Change` already holds, so that lock has to be
  // recursive. A read-only parameter refuses the value and is thus not picked.
  return SUCCEEDED(param.GetDefault(&value)) && SUCCEEDED(param.SetValue(&value, FALSE));
}

std::vector<dshow::Variant> CModuleConfig::CommittedValues() const {
  std::vector<dshow::Variant> values;
  for (const auto& param : params_) {
    // Read-only values are left out, so a change in one does not make the module dirty.
    if (!param->info().read_only) values.push_back(param->Committed());
  }
  return values;
}

HRESULT CModuleConfig::Change(Step step, void* context) {
  // Stays in place if the body is left before the validation has answered.
  HRESULT result = E_UNEXPECTED;
  const HRESULT completed = dshow::Guard([&] {
    std::unique_lock lock(config_lock_);
    const auto before = CommittedValues();
    std::vector<GUID> ids;
    for (const auto& param : params_) {
      if (step(*param)) ids.push_back(param->info().id);
    }
    // Called even if no parameter was picked, with a count of 0; on success the sinks are then
    // called with 0 too.
    result = ValidateChanges(static_cast<int>(ids.size()), ids.data(), context);
    // A step or the validation may commit values, and a failed validation need not take them back.
    if (!std::ranges::equal(before, CommittedValues(), SameValue)) dirty_ = true;
    // S_OK only ends the body; `result` carries the failure. The parameters stay modified and no
    // sink is told.
    if (FAILED(result)) return S_OK;
    for (const GUID& id : ids) Find(id)->ClearModified();
    // A sink that waited for another thread would otherwise stall the stream, which needs this lock.
    lock.unlock();
    NotifySinks(ids);
    return S_OK;
  });
  // Lack of memory comes before the validation's failure, and that before a failure in a later
  // step, which gives E_FAIL. A validation that answers S_FALSE ends as S_OK.
  if (completed == E_OUTOFMEMORY) return completed;
  if (FAILED(result)) return result;
  return SUCCEEDED(completed) ? S_OK : E_FAIL;
}

STDMETHODIMP CModuleConfig::AddNotifySink(IModuleConfigSink* sink) {
  if (!sink) return E_POINTER;
  return dshow::Guard([&] {
    std::scoped_lock lock(sinks_lock_);
    // The list holds the bare pointer without a reference, so a sink has to be removed before it
    // is destroyed. One that is added twice is called twice.
    sinks_.push_back(sink);
    return S_OK;
  });
}

STDMETHODIMP CModuleConfig::RemoveNotifySink(IModuleConfigSink* sink) {
  std::scoped_lock lock(sinks_lock_);
  // Removes each entry of this sink; an unknown one is no error. Another thread waits here while a
  // notification runs, so once this returns the sink is no longer called.
  std::erase(sinks_, sink);
  return S_OK;
}

void CModuleConfig::NotifySinks(const std::vector<GUID>& ids) {
  std::scoped_lock lock(sinks_lock_);
  // By index, so that a sink that changes the list against the rules does no harm.
  for (size_t i = 0; i < sinks_.size(); ++i) sinks_[i]->OnParamsChanged(static_cast<int>(ids.size()), ids.data());
}

}  // namespace ModuleConfig
