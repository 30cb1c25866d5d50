// The ID3v2 tag that audio files, and the audio segments of HTTP live streaming, begin with. It is no part of the
// stream behind it (ID3v2.4, 3.1 and 3.4).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace DMX::PUSH {

inline constexpr uint32_t kId3HeaderSize = 10;

/// The size of the tag that `head`, the first bytes of the input, begins: header, frames and footer. 0 when they
/// begin none, and nothing when they are too few to tell.
inline std::optional<uint64_t> Id3TagSize(std::span<const uint8_t> head) {
  constexpr uint8_t kIdentifier[] = {'I', 'D', '3'};
  constexpr uint8_t kFooterPresent = 0x10;  // a flag of version 4 and later
  constexpr uint32_t kFooterSize = 10;
  for (size_t i = 0; i < head.size() && i < kId3HeaderSize; ++i) {
    const bool fits = i < 3 ? head[i] == kIdentifier[i] : i < 5 ? head[i] != 0xFF : i == 5 || head[i] < 0x80;
    if (!fits) return 0;
  }
  if (head.size() < kId3HeaderSize) return std::nullopt;
  // The size counts what follows the header, in four bytes of seven bits each ("syncsafe").
  uint64_t size = 0;
  for (size_t i = 6; i < kId3HeaderSize; ++i) size = size << 7 | head[i];
  const bool has_footer = head[3] >= 4 && (head[5] & kFooterPresent);
  return kId3HeaderSize + size + (has_footer ? kFooterSize : 0);
}

}  // namespace DMX::PUSH
