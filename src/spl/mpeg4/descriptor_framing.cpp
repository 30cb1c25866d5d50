/*
 * Reads and writes a tag followed by a size in groups of 7 bits, highest first, where the top bit
 * of a byte says that another follows.
 */
#include "spl/mpeg4/descriptor_framing.h"

#include <algorithm>

namespace SPL_MPEG4 {
namespace {

constexpr size_t kMaxSizeBytes = 5;
constexpr int kBitsPerSizeByte = 7;
constexpr uint8_t kNextByteFlag = 0x80;

}  // namespace

std::optional<Framed> ReadFramed(std::span<const uint8_t> data) {
  uint64_t size = 0;
  for (size_t i = 1; i < data.size() && i <= kMaxSizeBytes; ++i) {
    size = size << kBitsPerSizeByte | (data[i] & ~kNextByteFlag);
    if (data[i] & kNextByteFlag) continue;
    const auto rest = data.subspan(i + 1);
    const auto body = rest.first(std::min<uint64_t>(size, rest.size()));
    return Framed{body, i + 1 + body.size()};
  }
  return std::nullopt;
}

void WriteTagAndSize(SPL::FieldWriter& writer, uint8_t tag, size_t size) {
  writer.Bits(8, tag);
  // Finds the highest group in use, so that the size takes the fewest bytes: 200 is written as
  // 0x81 0x48, and 0 as one zero byte.
  int shift = 0;
  while (size >> shift >> kBitsPerSizeByte != 0) shift += kBitsPerSizeByte;
  for (; shift >= 0; shift -= kBitsPerSizeByte) {
    writer.Bits(1, shift > 0);
    writer.Bits(kBitsPerSizeByte, size >> shift);
  }
}

}  // namespace SPL_MPEG4
