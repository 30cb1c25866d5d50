/*
 * Moves an integer of any size to and from 64 bits, extending its sign.
 */
#include "bitstream/common/pass_types.h"

#include <bit>
#include <cstring>

#include "bitstream/common/context.h"

namespace bitstream {
namespace {

// `memcpy` of `size_` bytes reaches the value's low bytes only in this order.
static_assert(std::endian::native == std::endian::little);

uint64_t Extend(uint64_t value, unsigned bits, bool is_signed) {
  const uint64_t mask = BitMask(bits);
  // The XOR leaves the field's top bit: 0xF ^ 0x7 = 0x8.
  const bool negative = is_signed && (value & (mask ^ mask >> 1));
  return negative ? value | ~mask : value & mask;
}

}  // namespace

uint64_t IntegerRef::Get() const {
  uint64_t value = 0;
  std::memcpy(&value, address_, size_);
  return Extend(value, size_ * 8U, signed_);
}

void IntegerRef::Set(uint64_t value, unsigned bits) const {
  value = Extend(value, bits, signed_);
  std::memcpy(address_, &value, size_);
}

}  // namespace bitstream
