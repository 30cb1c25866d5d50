/*
 * Builds output names that carry a program number and swaps that number later by finding its label
 * in the finished text, so the "Prog# " written by MakeOutputName and the one searched for in
 * OutputNameInProgram must stay the same.
 */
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
  // Stops at the first zero, so a shorter code puts no null characters into the name.
  if (language) name += L" lang:" + std::wstring(language->begin(), std::ranges::find(*language, 0));
  return name;
}

std::wstring OutputNameInProgram(std::wstring_view name, uint32_t program_number) {
  constexpr std::wstring_view kLabel = L"Prog# ";
  // The last match, since the caller's word in front could contain the label too.
  const size_t label = name.rfind(kLabel);
  if (label == std::wstring_view::npos) return std::wstring(name);
  const size_t digits = label + kLabel.size();
  size_t end = digits;
  // The signed cast writes 0xFFFFFFFF as "-1", so the sign belongs to the old number: for program
  // 5, "Prog# -1)" becomes "Prog# 5)".
  if (end < name.size() && name[end] == L'-') ++end;
  while (end < name.size() && name[end] >= L'0' && name[end] <= L'9') ++end;
  return std::wstring(name.substr(0, digits)) + std::to_wstring(static_cast<int32_t>(program_number)) +
         std::wstring(name.substr(end));
}

}  // namespace DMX
