// The lists of identifiers and of properties that the guide's queries answer with, and the texts in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dshow/guide_data.h"

namespace DMX_IGD {

/// The texts are in the thread's ANSI code page.
struct PropertyItem {
  const char* name;
  std::string value;
  LCID language = 0;
};

/// Both enumerate copies, and keep `provider` alive.
HRESULT EnumerateProperties(IUnknown* provider, std::vector<PropertyItem> items, IEnumGuideDataProperties** out);
HRESULT EnumerateStrings(IUnknown* provider, std::vector<std::string> items, IEnumVARIANT** out);

std::wstring FromAnsi(std::string_view text);

/// YYYYMMDDhhmmss for a count of 100 ns since 1601.
std::string FormatGuideTime(uint64_t file_time);

/// The locale of a three-letter language code (ISO 639-2); 0 when Windows has none.
LCID LocaleOfLanguage(const std::string& code);

}  // namespace DMX_IGD
