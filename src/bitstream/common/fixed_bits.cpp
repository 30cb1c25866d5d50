/*
 * Codes bits with a fixed value: each helper presets the value, passes it through the CodecPass
 * and then requires it to be unchanged.
 */
#include "bitstream/common/fixed_bits.h"

namespace bitstream {
namespace {

void FixedField(CodecPass& s, unsigned bits, const char* name, uint32_t expected, Result code) {
  uint32_t value = expected;
  s.Bits(bits, name, value);
  SYNTAX_REQUIRE_THAT(s, value == expected, code, "%s(%u) == %u(%u)", name, value, expected, expected);
}

}  // namespace

void ReservedOnes(CodecPass& s, unsigned bits) {
  const auto ones = static_cast<uint32_t>(BitMask(bits));
  uint32_t reserved_value = ones;
  s.Bits(bits, FIELD(reserved_value));
  // The precision cuts the digits to the field's width, so 3 bits show as 111; eight digits are
  // the limit.
  SYNTAX_REQUIRE_THAT(s, reserved_value == ones, kBadData, "reserved_value(%u) == 0b%.*s(%u)", reserved_value,
                      static_cast<int>(bits), "11111111", ones);
}

void ReservedZeros(CodecPass& s, unsigned bits) { FixedField(s, bits, "reserved_value", 0, kBadData); }

// From a byte boundary this is a 1 and seven 0 bits. A failure ends the loop early.
void ClosingBits(CodecPass& s, const char* one_name, const char* zero_name, Result code) {
  FixedField(s, 1, one_name, 1, code);
  while (s.ok() && s.context().bit_pos != 0) FixedField(s, 1, zero_name, 0, code);
}

}  // namespace bitstream
