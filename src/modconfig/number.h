// Booleans, integers and enumerations in VARIANTs.
#pragma once

#include <cstdint>
#include <type_traits>

#include "dshow/automation.h"

namespace ModuleConfig {

/// The VARIANT type in which a `T` travels.
template <class T>
consteval VARTYPE VarTypeOf() {
  if (std::is_enum_v<T> && sizeof(T) == sizeof(int32_t)) return VT_I4;
  if (std::is_same_v<T, bool>) return VT_BOOL;
  if (std::is_same_v<T, int32_t>) return VT_INT;
  if (std::is_same_v<T, uint32_t>) return VT_UI4;
  if (std::is_same_v<T, int64_t>) return VT_I8;
  throw "no VARIANT type";
}

/// `type` is one that `VarTypeOf` gives. A true VT_BOOL holds 1.
inline dshow::Variant NumberVariant(VARTYPE type, int64_t number) {
  dshow::Variant value;
  value.vt = type;
  switch (type) {
    case VT_BOOL:
      value.boolVal = number != 0;
      break;
    case VT_I8:
      value.llVal = number;
      break;
    default:
      value.ulVal = static_cast<ULONG>(number);
  }
  return value;
}

/// The inverse of `NumberVariant`. Any true VT_BOOL gives 1.
inline int64_t NumberOf(const VARIANT& value) {
  switch (value.vt) {
    case VT_BOOL:
      return value.boolVal != 0;
    case VT_I8:
      return value.llVal;
    case VT_UI4:
      return value.ulVal;
    default:
      return value.lVal;
  }
}

template <class T>
dshow::Variant ToVariant(T number) {
  return NumberVariant(VarTypeOf<T>(), static_cast<int64_t>(number));
}

/// Sets `number` from a VARIANT of any type that converts; S_FALSE if that took a conversion.
template <class T>
HRESULT FromVariant(const VARIANT& value, T& number) {
  dshow::Variant converted;
  if (const HRESULT result = converted.ConvertFrom(value, VarTypeOf<T>()); FAILED(result)) return result;
  number = static_cast<T>(NumberOf(converted));
  return value.vt == converted.vt ? S_OK : S_FALSE;
}

}  // namespace ModuleConfig
