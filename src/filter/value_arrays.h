// The SAFEARRAYs in which the filter hands out tables and statistics. All functions throw when memory runs out.
#pragma once

#include <map>
#include <span>
#include <string>

#include "demux/demuxer.h"
#include "dshow/automation.h"

namespace DMX {

/// VT_ARRAY | VT_I8.
dshow::Variant NumberArray(std::span<const int64_t> numbers);
/// VT_ARRAY | VT_I1; the array is null without bytes.
dshow::Variant SectionArray(std::span<const uint8_t> section);
/// VT_ARRAY | VT_VARIANT, of a `SectionArray` each; the array is null without sections.
dshow::Variant SectionsArray(const SectionMap& sections);
/// A `NumberArray` of each key followed by its name, as a BSTR that the receiver must free.
dshow::Variant NamesArray(const std::map<uint64_t, std::wstring>& names);

/// One element of a one-dimensional array, counted from its lower bound. Fails past the end, and for anything but a
/// number from 0 to 65535.
HRESULT GetElement(SAFEARRAY& array, VARTYPE element_type, uint32_t index, uint16_t& number);

}  // namespace DMX
