// A big-endian bit writer over the caller's buffer, for the few structures that the parsers write.
#pragma once

#include <cstdint>

namespace SPL {

/// What does not fit the buffer is dropped and noted in `HasOverflowed`. The byte-wise operations start at the
/// byte position, so the caller aligns first.
class BitstreamWriter {
 public:
  BitstreamWriter() = default;
  BitstreamWriter(uint8_t* buffer, uint32_t size) : buffer_(buffer), size_(size) {}

  void SetBuffer(uint8_t* buffer, uint32_t size) { *this = BitstreamWriter(buffer, size); }
  void ResetPosition() { bit_position_ = 0; }
  void SetBytePosition(uint32_t position) { MoveTo(uint64_t{position} * 8); }
  void SkipBytes(uint32_t count) { MoveTo(bit_position_ + uint64_t{count} * 8); }
  void SkipBits(uint32_t count) { MoveTo(bit_position_ + count); }

  /// Writes the low `count` bits of `value`; the other bits of a partly written byte keep their value.
  void PutBits(uint64_t value, uint32_t count);
  void PutByte(uint8_t value) { PutBytes(&value, 1); }
  void PutUInt16(uint16_t value);
  void PutBytes(const void* source, uint32_t count);
  /// Writes `count` copies of `value`, or as many as fit.
  void Fill(uint8_t value, uint32_t count);

  /// A partly written byte counts.
  uint32_t GetBytesWritten() const { return static_cast<uint32_t>((bit_position_ + 7) / 8); }
  uint64_t GetBitsWritten() const { return bit_position_; }
  bool HasOverflowed() const { return overflowed_; }

 private:
  /// Stops at the end of the buffer; false if that was necessary.
  bool MoveTo(uint64_t bit_position);
  uint32_t BytePosition() const { return static_cast<uint32_t>(bit_position_ / 8); }

  uint8_t* buffer_ = nullptr;
  uint32_t size_ = 0;
  uint64_t bit_position_ = 0;
  bool overflowed_ = false;
};

}  // namespace SPL
