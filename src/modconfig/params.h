// The kinds of parameter: numbers, strings and objects. Each is bound to a field that its owner holds and frees.
#pragma once

#include <optional>
#include <string>

#include "dshow/com_ptr.h"
#include "modconfig/base_param.h"

namespace ModuleConfig {

/// The half of `CParamImpl` that does not depend on the type.
class CNumberParam : public CBaseParam {
 public:
  STDMETHODIMP GetInfo(VARIANT* value, BSTR* value_name, BSTR* name, BOOL* read_only, BOOL* visible) final;
  STDMETHODIMP GetValidValues(int* count, VARIANT* values, BSTR* names) final;

 protected:
  using CBaseParam::CBaseParam;

  /// E_INVALIDARG if there is a list of valid values and `value` is not on it.
  HRESULT CheckValue(const VARIANT& value) const;
};

/// A boolean, an integer or an enumeration. The default starts as the pending value; the field is left as it is.
template <class T>
class CParamImpl final : public CNumberParam {
 public:
  CParamImpl(CModuleConfig& owner, const ParamInfo& info, T& field, T default_value)
      : CNumberParam(owner, info), field_(field), pending_(default_value), default_(default_value) {}

  dshow::Variant Committed() const override { return ToVariant(field_); }
  dshow::Variant Pending() const override { return ToVariant(pending_); }
  dshow::Variant Default() const override { return ToVariant(default_); }
  void DiscardPending() override { pending_ = field_; }

 private:
  HRESULT Set(const VARIANT& value, bool commit) override {
    HRESULT result = CheckValue(value);
    if (SUCCEEDED(result)) result = FromVariant(value, pending_);
    if (FAILED(result)) return result;
    if (commit) {
      field_ = pending_;
      ValidateCommit();
    } else {
      MarkModified();
    }
    return result;
  }

  T& field_;
  T pending_;
  const T default_;
};

/// A string. Its field may hold none, which reads as a null BSTR; setting a null BSTR changes nothing. Any other value
/// is taken as its text.
template <class Field>
class CStringParam final : public CBaseParam {
 public:
  CStringParam(CModuleConfig& owner, const ParamInfo& info, Field& field, std::wstring_view default_text)
      : CBaseParam(owner, info), field_(field), pending_(default_text), default_(default_text) {}

  dshow::Variant Committed() const override;
  dshow::Variant Pending() const override { return dshow::Variant(pending_); }
  dshow::Variant Default() const override { return dshow::Variant(default_); }
  void DiscardPending() override;
  size_t GetPersistSize() const override;

 private:
  HRESULT Set(const VARIANT& value, bool commit) override;

  Field& field_;
  std::wstring pending_;
  const std::wstring default_;
};

using CParamStr = CStringParam<std::optional<std::wstring>>;
using CParamStrComBSTR = CStringParam<dshow::Bstr>;

/// A COM object. It has no pending value: whatever is set goes into the field at once.
class CParamUnk final : public CBaseParam {
 public:
  CParamUnk(CModuleConfig& owner, const ParamInfo& info, dshow::ComPtr<IUnknown>& field);

  dshow::Variant Committed() const override;
  dshow::Variant Pending() const override { return Committed(); }
  dshow::Variant Default() const override { return Committed(); }
  void DiscardPending() override {}

 private:
  HRESULT Set(const VARIANT& value, bool commit) override;

  dshow::ComPtr<IUnknown>& field_;
};

}  // namespace ModuleConfig
