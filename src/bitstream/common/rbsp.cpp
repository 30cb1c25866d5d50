/*
 * Reads, sizes and writes bit fields and Exp-Golomb codes, with emulation prevention bytes (rbsp)
 * or without (raw). Reading moves through `Advance`, which steps over escapes; escaped writing
 * collects bits in `cur_byte` and emits full bytes. `ep_history` holds the last two bytes, escapes
 * included, so calls must follow stream order.
 */
#include "bitstream/common/rbsp.h"

#include <algorithm>
#include <bit>

namespace bitstream {
namespace {

constexpr unsigned kMaxLeadingZeros = 31;

void Remember(BitstreamContext& context, uint8_t byte) {
  context.ep_history = static_cast<uint16_t>(context.ep_history << 8 | byte);
}

/// Moves over `bits` bits of the current byte.
template <bool kEscaped>
void Advance(BitstreamContext& context, unsigned bits) {
  context.bit_pos += bits;
  if (context.bit_pos < 8) return;
  context.bit_pos = 0;
  if constexpr (kEscaped) {
    Remember(context, *context.cursor++);
    // For 00 00 03 01 the cursor goes from the second 00 straight to 01. Recording the 03 makes
    // the history nonzero, so later zeros start a new count.
    if (context.ep_history == 0 && context.cursor < context.end && *context.cursor == kEmulationPreventionByte) {
      Remember(context, *context.cursor++);
      ++context.ep_count;
    }
  } else {
    ++context.cursor;
  }
}

unsigned BitsLeftInByte(const BitstreamContext& context) { return 8 - static_cast<unsigned>(context.bit_pos); }

/// The unread bits of the current byte, moved to its top.
uint8_t UnreadBits(const BitstreamContext& context) { return static_cast<uint8_t>(*context.cursor << context.bit_pos); }

template <bool kEscaped>
uint32_t ReadField(BitstreamContext& context, unsigned bits) {
  uint64_t value = 0;
  while (bits > 0 && context.cursor < context.end) {
    const unsigned taken = std::min(BitsLeftInByte(context), bits);
    value = value << taken | UnreadBits(context) >> (8 - taken);
    bits -= taken;
    Advance<kEscaped>(context, taken);
  }
  // Missing bits read as zeros: with 101 left, an 8-bit read gives 0xA0 and sets `overflow`.
  if (bits > 0) context.overflow = true;
  return static_cast<uint32_t>(value << bits);
}

template <bool kEscaped>
std::optional<uint32_t> ReadUe(BitstreamContext& context) {
  unsigned zeros = 0;
  while (context.cursor < context.end) {
    const unsigned left = BitsLeftInByte(context);
    // The shift in `UnreadBits` fills the low end with zeros, which must not count.
    const unsigned run = std::min<unsigned>(std::countl_zero(UnreadBits(context)), left);
    zeros += run;
    // 31 zeros give at most 2^32 - 2; one more would not fit the result.
    if (zeros > kMaxLeadingZeros) return std::nullopt;
    Advance<kEscaped>(context, run);
    if (run < left) break;
  }
  // Takes the one bit that ended the run: 00101 has two zeros, so it gives 3 + 1 = 4. Where the
  // data ended first, this sets `overflow`.
  ReadField<kEscaped>(context, 1);
  return (uint32_t{1} << zeros) - 1 + ReadField<kEscaped>(context, zeros);
}

void CountByte(BitstreamContext& context, uint8_t) { ++context.size; }

template <void (*kPut)(BitstreamContext&, uint8_t)>
void EmitEscaped(BitstreamContext& context, unsigned bits, uint32_t value) {
  while (bits > 0) {
    const unsigned taken = std::min(BitsLeftInByte(context), bits);
    bits -= taken;
    context.cur_byte = static_cast<uint8_t>(uint64_t{context.cur_byte} << taken | (value >> bits & BitMask(taken)));
    context.bit_pos = (context.bit_pos + taken) % 8;
    if (context.bit_pos != 0) break;
    // Only a full byte can decide this: after two zeros, 01 goes out as 03 01, while 04 needs no
    // escape.
    if (context.ep_history == 0 && context.cur_byte <= kEmulationPreventionByte) {
      kPut(context, kEmulationPreventionByte);
      Remember(context, kEmulationPreventionByte);
      ++context.ep_count;
    }
    kPut(context, context.cur_byte);
    Remember(context, context.cur_byte);
    context.cur_byte = 0;
  }
}

template <void (*kEmit)(BitstreamContext&, unsigned, uint32_t)>
Result EmitUe(BitstreamContext& context, uint32_t value) {
  if (value > kMaxUe) return kBadData;
  const auto length = static_cast<unsigned>(std::bit_width(value + 1));
  // For 4, `value + 1` is binary 101: two zeros, then those three bits. For 0 this call emits
  // nothing.
  kEmit(context, length - 1, 0);
  kEmit(context, length, value + 1);
  return kOk;
}

}  // namespace

uint32_t rbsp_read_bits(BitstreamContext& context, unsigned bits) { return ReadField<true>(context, bits); }
uint32_t raw_read_bits(BitstreamContext& context, unsigned bits) { return ReadField<false>(context, bits); }

uint32_t rbsp_peek_bits(const BitstreamContext& context, unsigned bits) {
  BitstreamContext ahead = context;
  return rbsp_read_bits(ahead, bits);
}

// Goes byte by byte, since escapes do not count towards `bits`.
void rbsp_skip_bits(BitstreamContext& context, uint64_t bits) {
  while (bits > 0 && context.cursor < context.end) {
    const auto taken = static_cast<unsigned>(std::min<uint64_t>(BitsLeftInByte(context), bits));
    Advance<true>(context, taken);
    bits -= taken;
  }
  if (bits > 0) context.overflow = true;
}

std::optional<uint32_t> rbsp_read_ue(BitstreamContext& context) { return ReadUe<true>(context); }
std::optional<uint32_t> raw_read_ue(BitstreamContext& context) { return ReadUe<false>(context); }

void rbsp_size_bits(BitstreamContext& context, unsigned bits, uint32_t value) {
  EmitEscaped<CountByte>(context, bits, value);
}

void rbsp_write_bits(BitstreamContext& context, unsigned bits, uint32_t value) {
  EmitEscaped<StoreByte>(context, bits, value);
}

// Without escapes the size does not depend on the value, unlike in `rbsp_size_bits`.
void raw_size_bits(BitstreamContext& context, unsigned bits, uint32_t) { CountBits(context, bits); }
void raw_write_bits(BitstreamContext& context, unsigned bits, uint32_t value) { WriteBits(context, bits, value); }

Result rbsp_size_ue(BitstreamContext& context, uint32_t value) { return EmitUe<rbsp_size_bits>(context, value); }
Result rbsp_write_ue(BitstreamContext& context, uint32_t value) { return EmitUe<rbsp_write_bits>(context, value); }
Result raw_size_ue(BitstreamContext& context, uint32_t value) { return EmitUe<raw_size_bits>(context, value); }
Result raw_write_ue(BitstreamContext& context, uint32_t value) { return EmitUe<raw_write_bits>(context, value); }

BitPosition FindStopBit(const BitstreamContext& context) {
  const BitPosition here{context.cursor, context.bit_pos};
  for (const uint8_t* byte = context.end; byte > context.cursor;) {
    --byte;
    // Trailing zeros and the escapes after them are passed over: in 80 00 00 03 the stop bit is in
    // 80.
    const bool escape = *byte == kEmulationPreventionByte && byte - context.begin >= 2 && !byte[-1] && !byte[-2];
    if (*byte != 0 && !escape) {
      // The lowest set bit, counted from the top: 0xA8 gives 7 - 3 = 4. `max` keeps the result
      // from falling behind the reader.
      return std::max(here, BitPosition{byte, static_cast<uint64_t>(7 - std::countr_zero(*byte))});
    }
  }
  return here;
}

// False from the stop bit on, and where only zeros are left, since `FindStopBit` then returns the
// current position.
bool more_rbsp_data(const BitstreamContext& context) {
  return BitPosition{context.cursor, context.bit_pos} < FindStopBit(context);
}

}  // namespace bitstream
