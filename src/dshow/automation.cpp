/*
 * Copies text and values into memory that COM's own functions can free, and throws when that
 * memory runs out.
 */
#include "dshow/automation.h"

#include <new>

namespace dshow {

Bstr::Bstr(std::wstring_view text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
  if (!text_) throw std::bad_alloc();
}

Variant::Variant(const VARIANT& other) : Variant() {
  const HRESULT result = VariantCopy(this, const_cast<VARIANT*>(&other));
  if (SUCCEEDED(result)) return;
  vt = VT_ERROR;
  scode = result;
  if (result == E_OUTOFMEMORY) throw std::bad_alloc();
}

Variant::Variant(std::wstring_view text) : Variant() {
  bstrVal = Bstr(text).Detach();
  // The type is set last: if `Bstr` throws, the destructor still runs and must find an empty
  // value.
  vt = VT_BSTR;
}

TaskPtr<wchar_t> TaskString(std::wstring_view text) {
  TaskPtr<wchar_t> copy(static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t))));
  if (!copy) throw std::bad_alloc();
  copy.get()[text.copy(copy.get(), text.size())] = L'\0';
  return copy;
}

}  // namespace dshow
