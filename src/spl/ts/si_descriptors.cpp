#include "spl/ts/si_descriptors.h"

#include <algorithm>

#include "spl/ts/descriptor_loop.h"

namespace SPL_TS {
namespace {

constexpr uint8_t kNetworkNameTag = 0x40;
constexpr uint8_t kServiceTag = 0x48;
constexpr uint8_t kShortEventTag = 0x4D;
constexpr size_t kLanguageSize = 3;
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

}  // namespace

bool SIDescriptorDigest::Parse(std::span<const uint8_t> loop) {
  return ForEachDescriptor(loop, [this](uint8_t tag, std::span<const uint8_t> body) {
    if (tag != tag_) return true;
    if (!ParseBody(body)) return false;
    found_ = true;
    return true;
  });
}

TSTableSDT_Descriptors::TSTableSDT_Descriptors() : SIDescriptorDigest(kServiceTag) {}

bool TSTableSDT_Descriptors::ParseBody(std::span<const uint8_t> body) {
  if (body.size() < sizeof service_type + kEmptyTextsSize) return false;
  service_type = body[0];
  auto rest = body.subspan(1);
  for (std::string* name : {&provider_name, &service_name}) {
    const size_t length = TakeLength(rest);
    *name = Take(rest, length);
  }
  return true;
}

TSTableEIT_Descriptors::TSTableEIT_Descriptors() : SIDescriptorDigest(kShortEventTag) {}

bool TSTableEIT_Descriptors::ParseBody(std::span<const uint8_t> body) {
  if (body.size() < kLanguageSize + kEmptyTextsSize) return false;
  auto rest = body;
  language = Take(rest, kLanguageSize);
  for (std::string* field : {&event_name, &text}) {
    const size_t length = TakeLength(rest);
    if (length > body.size()) return false;
    *field = Take(rest, length);
  }
  return true;
}

TSTableNIT_Descriptors::TSTableNIT_Descriptors() : SIDescriptorDigest(kNetworkNameTag) {}

bool TSTableNIT_Descriptors::ParseBody(std::span<const uint8_t> body) {
  network_name.assign(body.begin(), body.end());
  return true;
}

}  // namespace SPL_TS
