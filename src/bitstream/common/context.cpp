#include "bitstream/common/context.h"

#include <algorithm>

namespace bitstream {

uint64_t PeekBits(const BitstreamContext& context, unsigned bits) {
  const uint8_t* byte = context.cursor;
  auto used = static_cast<unsigned>(context.bit_pos);
  uint64_t value = 0;
  while (bits > 0) {
    const unsigned taken = std::min(8 - used, bits);
    const unsigned source = byte < context.end ? *byte++ : 0;
    value = value << taken | (source >> (8 - used - taken) & BitMask(taken));
    bits -= taken;
    used = 0;
  }
  return value;
}

void SkipBits(BitstreamContext& context, uint64_t bits) {
  bits = std::min(bits, BitsLeft(context)) + context.bit_pos;
  context.cursor += bits / 8;
  context.bit_pos = bits % 8;
}

Result ReadBits64(BitstreamContext& context, uint64_t& value, unsigned bits) {
  if (BitsLeft(context) < std::max(bits, 1U)) return kNotEnoughData;
  value = PeekBits(context, bits);
  SkipBits(context, bits);
  return kOk;
}

void WriteBits(BitstreamContext& context, unsigned bits, uint64_t value) {
  while (bits > 0) {
    const unsigned taken = std::min(8 - static_cast<unsigned>(context.bit_pos), bits);
    bits -= taken;
    context.cur_byte = static_cast<uint8_t>(uint64_t{context.cur_byte} << taken | (value >> bits & BitMask(taken)));
    context.bit_pos = (context.bit_pos + taken) % 8;
    if (context.bit_pos == 0) StoreByte(context, context.cur_byte);
  }
}

Result WriteBits64(BitstreamContext& context, uint64_t value, unsigned bits) {
  bits = std::min(bits, 64u);
  if (bits > 32) WriteBits(context, bits - 32, value >> 32);
  WriteBits(context, std::min(bits, 32u), value);
  return kOk;
}

}  // namespace bitstream
