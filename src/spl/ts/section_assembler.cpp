/*
 * Works out section lengths, splits payloads at the pointer_field and gathers a section's bytes
 * across calls.
 */
#include "spl/ts/section_assembler.h"

#include <algorithm>

#include "platform/big_endian.h"

namespace SPL_TS {

std::optional<size_t> SectionSize(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSectionPrefixSize) return std::nullopt;
  // The mask drops the four flag bits above section_length: 00 B0 0D gives 13 + 3 = 16.
  return kSectionPrefixSize + (platform::LoadBe16(&bytes[1]) & 0x0FFF);
}

std::optional<PointedPayload> SplitAtPointerField(std::span<const uint8_t> payload) {
  if (payload.empty() || payload[0] >= payload.size()) return std::nullopt;
  const size_t pointer_field = payload[0];
  return PointedPayload{payload.subspan(1, pointer_field), payload.subspan(1 + pointer_field)};
}

size_t SectionBuffer::Append(std::span<const uint8_t> data) {
  // The length is unknown until three bytes are held, so the prefix is filled first and the rest
  // afterwards.
  const size_t taken = FillTo(kSectionPrefixSize, data);
  const auto size = SectionSize(bytes_);
  return size ? taken + FillTo(*size, data.subspan(taken)) : taken;
}

size_t SectionBuffer::FillTo(size_t size, std::span<const uint8_t> data) {
  if (bytes_.size() >= size) return 0;
  const auto piece = data.first(std::min(size - bytes_.size(), data.size()));
  bytes_.insert(bytes_.end(), piece.begin(), piece.end());
  return piece.size();
}

}  // namespace SPL_TS
