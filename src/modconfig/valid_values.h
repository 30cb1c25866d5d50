// The named values to which a parameter may be limited.
#pragma once

#include <span>

#include "modconfig/number.h"

namespace ModuleConfig {

/// One valid value and its display name.
struct CParamLimit {
  VARTYPE type;
  int64_t number;
  const wchar_t* name;

  /// Fills the outputs that are not null.
  void Get(VARIANT* value, BSTR* name_copy) const {
    if (name_copy) *name_copy = dshow::Bstr(name).Detach();
    if (value) *value = NumberVariant(type, number).Detach();
  }

  /// Whether `value`, converted to this entry's type, is this one.
  bool Matches(const VARIANT& value) const {
    dshow::Variant converted;
    return SUCCEEDED(converted.ConvertFrom(value, type)) && NumberOf(converted) == number;
  }
};

/// The entry for a value of type `T`.
template <class T>
constexpr CParamLimit CLimitImpl(T value, const wchar_t* name) {
  return {VarTypeOf<T>(), static_cast<int64_t>(value), name};
}

/// A constant table in static storage, in the order in which it is shown.
using CValidValues = std::span<const CParamLimit>;

}  // namespace ModuleConfig
