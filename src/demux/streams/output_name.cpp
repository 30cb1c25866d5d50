#include "demux/streams/output_name.h"

#include <algorithm>

namespace DMX {
namespace {

constexpr size_t kLanguageCodeSize = 3;

std::wstring Locate(const StreamIdentifier& id) {
  if (id.is_ts) return L"PID " + std::to_wstring(id.pid);
  const std::wstring text = L"ID " + std::to_wstring(id.stream_id);
  return id.sub_stream_id == 0 ? text : text + L'/' + std::to_wstring(id.sub_stream_id);
}

std::wstring LanguageSuffix(const SPL_TS::TSTablePMTDescriptors& descriptors) {
  for (const auto* body : {&descriptors.language, &descriptors.subtitling}) {
    if (body->size() <= kLanguageCodeSize) continue;
    // The code is in ISO 8859-1 (ISO/IEC 13818-1, 2.6.19), whose bytes are their own code points.
    return L" lang:" + std::wstring(body->begin(), std::find(body->begin(), body->begin() + kLanguageCodeSize, 0));
  }
  return {};
}

}  // namespace

std::wstring MakeOutputName(std::wstring_view word, const StreamIdentifier& id,
                            const SPL_TS::TSTablePMTDescriptors& descriptors) {
  return std::wstring(word) + L" (" + Locate(id) + L" @ Prog# " +
         std::to_wstring(static_cast<int32_t>(id.program_number)) + L')' + LanguageSuffix(descriptors);
}

}  // namespace DMX
