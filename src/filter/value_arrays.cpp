/*
 * Packs numbers, table sections and names into SAFEARRAYs held by VARIANTs, and reads single
 * numbers back out of arrays that a caller supplies. The builders write straight into the array's
 * memory, so the element type they pick must match the size of what they store.
 */
#include "filter/value_arrays.h"

#include <algorithm>
#include <vector>

#include "modconfig/variant_data.h"

namespace DMX {
namespace {

template <class T>
T* ElementsOf(const VARIANT& array) {
  return static_cast<T*>(array.parray->pvData);
}

dshow::Variant ArrayOrNull(VARTYPE element_type, size_t count) {
  if (count > 0) return ModuleConfig::MakeArray(VT_ARRAY | element_type, count);
  dshow::Variant none;
  // The type is still set, so a receiver can tell what the missing array would have held.
  none.vt = VT_ARRAY | element_type;
  return none;
}

}  // namespace

dshow::Variant NumberArray(std::span<const int64_t> numbers) {
  dshow::Variant array = ModuleConfig::MakeArray(VT_ARRAY | VT_I8, numbers.size());
  std::ranges::copy(numbers, ElementsOf<int64_t>(array));
  return array;
}

dshow::Variant SectionArray(std::span<const uint8_t> section) {
  dshow::Variant array = ArrayOrNull(VT_I1, section.size());
  // Without bytes there is no array, and ElementsOf would follow a null pointer.
  if (!section.empty()) std::ranges::copy(section, ElementsOf<uint8_t>(array));
  return array;
}

dshow::Variant SectionsArray(const SectionMap& sections) {
  dshow::Variant array = ArrayOrNull(VT_VARIANT, sections.size());
  size_t index = 0;
  // Detach passes ownership to the element; otherwise the temporary would free the inner array at
  // once.
  for (const auto& entry : sections) ElementsOf<VARIANT>(array)[index++] = SectionArray(entry.second).Detach();
  return array;
}

dshow::Variant NamesArray(const std::map<uint64_t, std::wstring>& names) {
  // The array does not own the strings, so they are handed over only once nothing can fail.
  std::vector<dshow::Bstr> strings;
  for (const auto& entry : names) strings.emplace_back(entry.second);
  // Names 5 and 9 take four elements: 5, pointer, 9, pointer.
  dshow::Variant array = ModuleConfig::MakeArray(VT_ARRAY | VT_I8, 2 * names.size());
  int64_t* element = ElementsOf<int64_t>(array);
  auto string = strings.begin();
  for (const auto& entry : names) {
    *element++ = static_cast<int64_t>(entry.first);
    *element++ = reinterpret_cast<intptr_t>((string++)->Detach());
  }
  return array;
}

HRESULT GetElement(SAFEARRAY& array, VARTYPE element_type, uint32_t index, uint16_t& number) {
  constexpr VARTYPE kNumberTypes[] = {VT_I1, VT_UI1, VT_I2,  VT_UI2,  VT_I4, VT_UI4,
                                      VT_I8, VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8};
  const bool numeric = std::ranges::count(kNumberTypes, element_type) > 0;
  dshow::Variant element;
  // The element is copied into eight bytes, so a larger one would overrun them. Strings and
  // objects are refused by type.
  if (!numeric || array.cbElements > sizeof element.llVal) return DISP_E_TYPEMISMATCH;
  auto position = static_cast<LONG>(array.rgsabound[0].lLbound + index);
  // Does the bounds check: with lower bound 1 and three elements, index 3 asks for position 4 and
  // fails.
  if (const HRESULT result = SafeArrayGetElement(&array, &position, &element.llVal); FAILED(result)) return result;
  element.vt = element_type;
  dshow::Variant converted;
  // The conversion does the range check, so -1 or 70000 fails here.
  const HRESULT result = converted.ConvertFrom(element, VT_UI2);
  number = converted.uiVal;
  return result;
}

}  // namespace DMX
