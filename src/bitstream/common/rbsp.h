// Bit access to the payload of an AVC or HEVC NAL unit, with emulation prevention (H.264 7.4.1, H.265 7.4.2), and
// its raw twins for codec headers that have none. Fields are 0 to 32 bits wide. Syntax functions use `CodecPass`.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "bitstream/common/context.h"

namespace bitstream {

inline constexpr uint8_t kEmulationPreventionByte = 0x03;

/// The largest value that an exp-Golomb code of 32-bit range can hold.
inline constexpr uint32_t kMaxUe = 0xFFFFFFFE;

/// Bits past the end read as zeros and set the context's `overflow`.
uint32_t rbsp_read_bits(BitstreamContext& context, unsigned bits);
uint32_t raw_read_bits(BitstreamContext& context, unsigned bits);
uint32_t rbsp_peek_bits(const BitstreamContext& context, unsigned bits);
void rbsp_skip_bits(BitstreamContext& context, uint64_t bits);

/// Empty for a code with 32 or more leading zeros.
std::optional<uint32_t> rbsp_read_ue(BitstreamContext& context);
std::optional<uint32_t> raw_read_ue(BitstreamContext& context);

void rbsp_size_bits(BitstreamContext& context, unsigned bits, uint32_t value);
void rbsp_write_bits(BitstreamContext& context, unsigned bits, uint32_t value);
void raw_size_bits(BitstreamContext& context, unsigned bits, uint32_t value);
void raw_write_bits(BitstreamContext& context, unsigned bits, uint32_t value);

/// A value above `kMaxUe` gives `kBadData` and emits nothing.
Result rbsp_size_ue(BitstreamContext& context, uint32_t value);
Result rbsp_write_ue(BitstreamContext& context, uint32_t value);
Result raw_size_ue(BitstreamContext& context, uint32_t value);
Result raw_write_ue(BitstreamContext& context, uint32_t value);

/// A place in a buffer; bit 0 is the most significant.
struct BitPosition {
  const uint8_t* byte = nullptr;
  uint64_t bit = 0;
  // NOLINTNEXTLINE(modernize-use-nullptr): nothing here is a null pointer
  auto operator<=>(const BitPosition&) const = default;
};

/// The last 1 bit of the payload, passing over zero padding; the reader's own position when none lies ahead.
BitPosition FindStopBit(const BitstreamContext& context);

/// Whether the reader stands before the rbsp_stop_one_bit.
bool more_rbsp_data(const BitstreamContext& context);

}  // namespace bitstream
