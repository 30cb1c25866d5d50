#include "spl/ts/si_descriptors.h"

#include <algorithm>

#include "spl/ts/descriptor_loop.h"
#include "standards/mpeg2_ts.h"

namespace SPL_TS {
namespace {

namespace descriptor_tag = standards::mpeg2_ts::descriptor_tag;

constexpr size_t kEmptyTextsSize = 2;  ///< Two length bytes.

/// Takes up to `size` bytes off the front of `rest`.
std::string Take(std::span<const uint8_t>& rest, size_t size) {
  const auto taken = rest.first(std::min(size, rest.size()));
  rest = rest.subspan(taken.size());
  return {taken.begin(), taken.end()};
}

size_t TakeLength(std::span<const uint8_t>& rest) {
  if (rest.empty()) return 0;
  const size_t length = rest[0];
  rest = rest.subspan(1);
  return length;
}

/// Reads the bodies of the descriptors of `tag` in `loop` with `read_body`, and sets `found` when one reads.
bool ParseLoop(std::span<const uint8_t> loop, uint8_t tag, bool& found, auto&& read_body) {
  return ForEachDescriptor(loop, [&](uint8_t each, std::span<const uint8_t> body) {
    if (each != tag) return true;
    if (!read_body(body)) return false;
    found = true;
    return true;
  });
}

}  // namespace

bool TSTableSDT_Descriptors::Parse(std::span<const uint8_t> loop) {
  return ParseLoop(loop, descriptor_tag::kService, found_, [this](std::span<const uint8_t> body) {
    if (body.size() < sizeof service_type + kEmptyTextsSize) return false;
    service_type = body[0];
    auto rest = body.subspan(1);
    for (std::string* name : {&provider_name, &service_name}) {
      const size_t length = TakeLength(rest);
      *name = Take(rest, length);
    }
    return true;
  });
}

bool TSTableEIT_Descriptors::Parse(std::span<const uint8_t> loop) {
  return ParseLoop(loop, descriptor_tag::kShortEvent, found_, [this](std::span<const uint8_t> body) {
    // Both texts may be empty (EN 300 468, 6.2.37).
    const auto code = standards::mpeg2_ts::LanguageCodeAt(body);
    if (!code || body.size() < code->size() + kEmptyTextsSize) return false;
    language.assign(code->begin(), code->end());
    auto rest = body.subspan(code->size());
    for (std::string* field : {&event_name, &text}) {
      const size_t length = TakeLength(rest);
      if (length > body.size()) return false;
      *field = Take(rest, length);
    }
    return true;
  });
}

bool TSTableNIT_Descriptors::Parse(std::span<const uint8_t> loop) {
  // A name of one character is a name (EN 300 468, 6.2.27).
  return ParseLoop(loop, descriptor_tag::kNetworkName, found_, [this](std::span<const uint8_t> body) {
    network_name.assign(body.begin(), body.end());
    return true;
  });
}

}  // namespace SPL_TS
