// Walks a loop of tag, length and body (ISO/IEC 13818-1, 2.6).
#pragma once

#include <cstdint>
#include <span>

namespace SPL_TS {

inline constexpr size_t kDescriptorHeaderSize = 2;

/// Calls `visit(tag, body)` for each descriptor. False when one overruns the loop or `visit` returns false.
bool ForEachDescriptor(std::span<const uint8_t> loop, auto&& visit) {
  while (!loop.empty()) {
    if (loop.size() < kDescriptorHeaderSize || loop.size() - kDescriptorHeaderSize < loop[1]) return false;
    const auto body = loop.subspan(kDescriptorHeaderSize, loop[1]);
    if (!visit(loop[0], body)) return false;
    loop = loop.subspan(kDescriptorHeaderSize + body.size());
  }
  return true;
}

}  // namespace SPL_TS
