/*
 * Writes values most significant bit first at a bit position that advances only through MoveTo,
 * which stops it at the buffer's end and latches the overflow flag.
 */
#include "spl/frame/bit_writer.h"

#include <algorithm>

#include "platform/big_endian.h"

namespace SPL {

bool BitstreamWriter::MoveTo(uint64_t bit_position) {
  bit_position_ = std::min(bit_position, uint64_t{size_} * 8);
  const bool reached = bit_position_ == bit_position;
  overflowed_ |= !reached;
  return reached;
}

void BitstreamWriter::PutBits(uint64_t value, uint32_t count) {
  while (count-- > 0) {
    const uint64_t at = bit_position_;
    if (!MoveTo(at + 1)) return;
    const auto mask = static_cast<uint8_t>(0x80 >> at % 8);
    // Widths above 64 get leading zeros, since shifting a 64-bit value by 64 or more is undefined.
    const bool bit = count < 64 && (value >> count & 1) != 0;
    uint8_t& byte = buffer_[at / 8];
    byte = static_cast<uint8_t>(bit ? byte | mask : byte & ~mask);
  }
}

void BitstreamWriter::PutUInt16(uint16_t value) {
  uint8_t bytes[2];
  platform::StoreBe16(bytes, value);
  PutBytes(bytes, sizeof bytes);
}

void BitstreamWriter::PutBytes(const void* source, uint32_t count) {
  const uint32_t start = BytePosition();
  MoveTo((uint64_t{start} + count) * 8);
  // The clamped position tells how much fits: with size 10, start 8 and count 4, two bytes are
  // copied.
  std::copy_n(static_cast<const uint8_t*>(source), BytePosition() - start, buffer_ + start);
}

void BitstreamWriter::Fill(uint8_t value, uint32_t count) {
  const uint32_t start = BytePosition();
  count = std::min(count, size_ - start);
  std::fill_n(buffer_ + start, count, value);
  SetBytePosition(start + count);
}

}  // namespace SPL
