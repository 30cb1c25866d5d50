/*
 * Converts between a VARIANT and the bytes that represent its value. DataOf gives a view into the
 * variant's own storage rather than a copy, and FromData writes through that same view, so both
 * directions share one layout.
 */
#include "modconfig/variant_data.h"

#include <algorithm>
#include <new>

namespace ModuleConfig {

size_t ScalarSize(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
    case VT_HRESULT:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    default:
      return 0;
  }
}

size_t ElementSize(VARTYPE array_type) {
  const bool stored = array_type == (VT_ARRAY | VT_I2) || array_type == (VT_ARRAY | VT_I4);
  // A type with VT_BYREF added equals neither constant, so it gives 0 as well.
  return stored ? ScalarSize(array_type & VT_TYPEMASK) : 0;
}

uint32_t ElementCount(const VARIANT& array) {
  const SAFEARRAY* const elements = array.vt & VT_BYREF ? nullptr : array.parray;
  return elements && elements->cDims == 1 ? elements->rgsabound[0].cElements : 0;
}

std::span<const uint8_t> DataOf(const VARIANT& value) {
  const size_t element_size = ElementSize(value.vt);
  // The numeric members of the union share one address, so llVal locates a scalar of any size.
  // ScalarSize is 0 for array types, which makes a null array an empty span.
  if (element_size == 0 || !value.parray) return {reinterpret_cast<const uint8_t*>(&value.llVal), ScalarSize(value.vt)};
  return {static_cast<const uint8_t*>(value.parray->pvData), ElementCount(value) * element_size};
}

dshow::Variant FromData(VARTYPE type, std::span<const uint8_t> data) {
  dshow::Variant value;
  value.vt = type;
  // Ten bytes for VT_ARRAY | VT_I4 make 10 / 4 = 2 elements, so 8 bytes are copied below and 2 are
  // dropped.
  if (const size_t element_size = ElementSize(type)) value = MakeArray(type, data.size() / element_size);
  const std::span room = DataOf(value);
  std::copy_n(data.begin(), std::min(data.size(), room.size()), const_cast<uint8_t*>(room.data()));
  return value;
}

dshow::Variant MakeArray(VARTYPE array_type, size_t count) {
  dshow::Variant array;
  array.parray = SafeArrayCreateVector(array_type & VT_TYPEMASK, 0, static_cast<ULONG>(count));
  if (!array.parray) throw std::bad_alloc();
  // Set only after the allocation succeeded, so that a throw leaves no variant marked as an array
  // without one.
  array.vt = array_type;
  return array;
}

}  // namespace ModuleConfig
