// The bytes inside a VARIANT, for storing and restoring it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dshow/automation.h"

namespace ModuleConfig {

/// The size of a value that is a plain number; 0 for any other type.
size_t ScalarSize(VARTYPE type);

/// The size of an array's element, for the types whose elements are stored as bytes (VT_I2, VT_I4); else 0.
size_t ElementSize(VARTYPE array_type);

/// The number of elements of an array; 0 if it is null or has more than one dimension.
uint32_t ElementCount(const VARIANT& array);

/// The bytes of a plain number, or of an array for which `ElementSize` is not 0; else nothing.
std::span<const uint8_t> DataOf(const VARIANT& value);

/// The inverse of `DataOf`. Bytes that a number lacks are 0; an incomplete last element is dropped.
dshow::Variant FromData(VARTYPE type, std::span<const uint8_t> data);

/// A VT_ARRAY variant of `count` zeroed elements.
dshow::Variant MakeArray(VARTYPE array_type, size_t count);

/// The bytes of a terminated string, the terminator included.
inline std::span<const uint8_t> TerminatedBytes(std::wstring_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), (text.size() + 1) * sizeof(wchar_t)};
}

/// The whole UTF-16 code units in `bytes`.
inline std::wstring_view CharactersOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)};
}

}  // namespace ModuleConfig
