#include "demux/streams/output_name.h"

#include <algorithm>

#include "demux/output.h"

namespace DMX {
namespace {

std::wstring Locate(const StreamIdentifier& id) {
  if (id.is_ts) return L"PID " + std::to_wstring(id.pid);
  const std::wstring text = L"ID " + std::to_wstring(id.stream_id);
  return id.sub_stream_id == 0 ? text : text + L'/' + std::to_wstring(id.sub_stream_id);
}

}  // namespace

std::wstring MakeOutputName(std::wstring_view word, const StreamIdentifier& id) {
  return std::wstring(word) + L" (" + Locate(id) + L" @ Prog# " +
         std::to_wstring(static_cast<int32_t>(id.program_number)) + L')';
}

std::wstring OutputNameWith(std::wstring_view base, const std::optional<LanguageCode>& language) {
  std::wstring name(base);
  if (language) name += L" lang:" + std::wstring(language->begin(), std::ranges::find(*language, 0));
  return name;
}

}  // namespace DMX
