/*
 * Holds the list handling that number parameters share, and the storing of strings and objects.
 * `CBaseParam::SetValue` calls `Set` with the lock held, after refusing null pointers and
 * read-only parameters. A string waits in `pending_` until it is committed to the owner's field,
 * whereas an object goes straight into its field.
 */
#include "modconfig/params.h"

#include <algorithm>

#include "dshow/guard.h"

namespace ModuleConfig {
namespace {

// The two overloads bring both kinds of field to one form, in which no value means no string and
// an empty string is still a value. The view points into the field and is good only until that
// changes.
std::optional<std::wstring_view> TextOf(const std::optional<std::wstring>& field) { return field; }

std::optional<std::wstring_view> TextOf(const dshow::Bstr& field) {
  return field.get() ? std::optional(field.view()) : std::nullopt;
}

}  // namespace

STDMETHODIMP CNumberParam::GetInfo(VARIANT* value, BSTR* value_name, BSTR* name, BOOL* read_only, BOOL* visible) {
  if (!value || !value_name || !name || !read_only || !visible) return E_POINTER;
  *value_name = *name = nullptr;
  // Has to come first, since `GetValueName` looks up the value read here.
  GetValue(value, TRUE);
  GetValueName(value, value_name);
  GetName(name);
  IsReadOnly(read_only);
  IsVisible(visible);
  return E_NOTIMPL;
}

STDMETHODIMP CNumberParam::GetValidValues(int* count, VARIANT* values, BSTR* names) {
  if (!count) return E_POINTER;
  const std::optional<CValidValues>& limits = info().valid_values;
  if (!limits) {
    *count = 0;
    return E_UNEXPECTED;
  }
  const int available = static_cast<int>(limits->size());
  // Without arrays the call only asks how many entries there are.
  if (!values && !names) {
    *count = available;
    return S_FALSE;
  }
  return dshow::Guard([&] {
    // With 5 entries, room for 3 gets the first 3, and room for 8 gets 5 with the rest untouched.
    for (int i = 0; i < std::min(*count, available); ++i) {
      (*limits)[i].Get(values ? values + i : nullptr, names ? names + i : nullptr);
    }
    return S_OK;
  });
}

HRESULT CNumberParam::CheckValue(const VARIANT& value) const {
  const std::optional<CValidValues>& limits = info().valid_values;
  const auto matches = [&](const CParamLimit& limit) { return limit.Matches(value); };
  // No list accepts any value, but a list that is present and empty refuses each one.
  return !limits || std::ranges::any_of(*limits, matches) ? S_OK : E_INVALIDARG;
}

template <class Field>
dshow::Variant CStringParam<Field>::Committed() const {
  if (const auto text = TextOf(field_)) return dshow::Variant(*text);
  dshow::Variant null_string;
  null_string.vt = VT_BSTR;
  return null_string;
}

template <class Field>
void CStringParam<Field>::DiscardPending() {
  // A field without a string gives an empty pending text.
  pending_ = TextOf(field_).value_or(L"");
}

template <class Field>
size_t CStringParam<Field>::GetPersistSize() const {
  // A text of 3 characters, at 2 bytes each, gives 44 + 4 + 6 = 54.
  return kFixedPersistSize + sizeof(uint32_t) + TextOf(field_).value_or(L"").size() * sizeof(wchar_t);
}

template <class Field>
HRESULT CStringParam<Field>::Set(const VARIANT& value, bool commit) {
  if (value.vt == VT_BSTR && !value.bstrVal) return S_OK;
  // A number is taken as its text, as a number parameter takes text that reads as a number.
  dshow::Variant text;
  if (const HRESULT converted = text.ConvertFrom(value, VT_BSTR); FAILED(converted)) return converted;
  pending_ = dshow::Bstr::View(text.bstrVal);
  // S_FALSE tells the caller of a conversion: the number 5 is stored as "5".
  const HRESULT result = value.vt == VT_BSTR ? S_OK : S_FALSE;
  if (!commit) {
    MarkModified();
    return result;
  }
  // The field is set before the owner judges it, and a failed validation does not restore it here.
  // That failure takes precedence over S_FALSE.
  field_ = Field(pending_);
  const HRESULT validated = ValidateCommit();
  return FAILED(validated) ? validated : result;
}

// The member bodies are in this file, so each field type in use has to be instantiated here. A new
// one also needs its own `TextOf`.
template class CStringParam<std::optional<std::wstring>>;
template class CStringParam<dshow::Bstr>;

CParamUnk::CParamUnk(CModuleConfig& owner, const ParamInfo& info, dshow::ComPtr<IUnknown>& field)
    : CBaseParam(owner, info), field_(field) {
  // Binding drops whatever object the field held, whereas a number's field is left as it is.
  field_.Reset();
}

dshow::Variant CParamUnk::Committed() const {
  dshow::Variant value;
  value.vt = VT_UNKNOWN;
  field_.CopyTo(&value.punkVal);
  return value;
}

HRESULT CParamUnk::Set(const VARIANT& value, bool) {
  // No conversion is tried: even VT_DISPATCH is refused.
  if (value.vt != VT_UNKNOWN) return E_FAIL;
  field_ = dshow::Query<IUnknown>(value.punkVal);
  // The commit flag is ignored and the owner is not asked here; the mark has the next
  // `ApplyChanges` validate and report the object.
  MarkModified();
  return S_OK;
}

}  // namespace ModuleConfig
