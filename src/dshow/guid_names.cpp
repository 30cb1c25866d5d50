#include "dshow/guid_names.h"

#include <iterator>

#include "platform/text.h"

namespace dshow {
namespace {

struct NamedGuid {
  const char* name;
  GUID guid;
};

constexpr NamedGuid kNamedGuids[] = {
    {"GUID_NULL", {}},
// The platform's list is made to be included again under another meaning of this macro.
#undef OUR_GUID_ENTRY
#define OUR_GUID_ENTRY(name, data1, data2, data3, ...) {#name, {data1, data2, data3, {__VA_ARGS__}}},
#include <uuids.h>
};

}  // namespace

std::wstring GuidText(REFGUID guid) {
  wchar_t text[std::size("{00000000-0000-0000-0000-000000000000}")];
  StringFromGUID2(guid, text, std::size(text));
  return text;
}

std::string GuidName(REFGUID guid) {
  for (const NamedGuid& known : kNamedGuids) {
    if (known.guid == guid) return known.name;
  }
  return platform::ToUtf8(GuidText(guid));
}

}  // namespace dshow
