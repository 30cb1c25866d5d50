// A big-endian bit reader that can drop emulation-prevention bytes as it goes.
#pragma once

#include <cstdint>

namespace SPL {

/// Never reads outside its buffer and never throws: a shortage gives 0 and sets a flag that stays set until the
/// next `SetBuffer`, so a parse can read all its fields and ask `HasError` once.
class BitstreamReader {
 public:
  /// With `remove_emulation_prevention`, the 03 of every 00 00 03 is passed over (ITU-T H.264, 7.4.1).
  explicit BitstreamReader(bool remove_emulation_prevention = false) : unescape_(remove_emulation_prevention) {}
  BitstreamReader(const uint8_t* data, uint32_t size, bool remove_emulation_prevention = false)
      : data_(data), size_(size), unescape_(remove_emulation_prevention) {}

  void SetBuffer(const uint8_t* data, uint32_t size) { *this = BitstreamReader(data, size, unescape_); }
  void Init(const uint8_t* data, uint32_t size) { SetBuffer(data, size); }

  /// Fails, without moving, for more than 32 bits or more than are left.
  uint32_t ReadBits(uint32_t count) {
    if (count > kMaxRead || !Holds(count)) [[unlikely]] {
      return Fail();
    }
    const uint32_t value = Top(count);
    Drop(count);
    return value;
  }
  uint32_t ReadBit() { return ReadBits(1); }
  bool ReadFlag() { return ReadBits(1) != 0; }
  /// As `ReadBits`, for up to 64 bits.
  uint64_t ReadBits64(uint32_t count);
  /// Reads into a field of any integer or enumeration type, and returns the field.
  template <class Field>
  Field Read(Field& field, uint32_t count) {
    return field = static_cast<Field>(sizeof(Field) > sizeof(uint32_t) ? ReadBits64(count) : ReadBits(count));
  }

  /// The next 0 to 32 bits without moving; bits past the end are 0.
  uint32_t PeekBits(uint32_t count);
  /// Skipping past the end stops there and sets the error flag.
  void SkipBits(uint64_t count);
  void ByteAlign() { Drop(cached_ % 8); }

  /// The Exp-Golomb codes ue(v) and se(v) of ITU-T H.264, 9.1. A prefix of 32 or more zeros is an error.
  uint32_t ReadUE();
  int32_t ReadSE();

  /// An upper bound while emulation-prevention bytes lie ahead, else exact.
  int64_t GetBitsLeft() const { return int64_t{size_ - loaded_} * 8 + cached_; }
  /// Bits read or skipped, without the emulation-prevention bytes.
  int64_t GetBitsRead() const { return bits_read_; }
  /// The offset in the raw bytes; a partly read byte counts as read.
  int32_t GetBytePosition() const;
  int32_t GetBytesLeft() const { return static_cast<int32_t>(size_) - GetBytePosition(); }
  bool HasMoreData() const { return !error_ && GetBytesLeft() > 0; }
  bool HasError() const { return error_; }

 private:
  static constexpr uint32_t kMaxRead = 32;

  bool Holds(uint32_t count) {
    if (cached_ < count) Refill();
    return cached_ >= count;
  }
  uint32_t Top(uint32_t count) const { return static_cast<uint32_t>(cache_ >> 32 >> (32 - count)); }
  void Drop(uint32_t count) {
    cache_ <<= count;
    cached_ -= count;
    bits_read_ += count;
  }
  uint32_t Fail() {
    error_ = true;
    return 0;
  }
  void Refill();

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t loaded_ = 0;   // raw bytes that went into the cache or were dropped
  uint64_t cache_ = 0;    // the next bits, left-aligned
  uint32_t cached_ = 0;   // how many of them are data
  uint32_t escapes_ = 0;  // bit n: a byte was dropped behind the n-th most recently cached one
  int64_t bits_read_ = 0;
  bool unescape_;
  bool error_ = false;
};

}  // namespace SPL
