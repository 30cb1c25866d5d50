#include "modconfig/row_data.h"

#include "modconfig/number.h"
#include "modconfig/variant_data.h"

namespace PROP {

std::wstring PropPageDataBase::GetValueName() const {
  dshow::Variant pending;
  if (FAILED(param_->GetValue(&pending, FALSE)) || ModuleConfig::ScalarSize(pending.vt) == 0) return {};
  const dshow::Variant value = ModuleConfig::NumberVariant(pending.vt, GetValue());
  dshow::Bstr name;
  param_->GetValueName(&value, name.Put());
  return std::wstring(name.view());
}

}  // namespace PROP
