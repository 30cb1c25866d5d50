// A reader and a writer with the same operations, so that a structure of spl/ states its syntax once:
//
//   void Syntax(auto& s) { s.Bits(1, flag); s.Reserved(7); if (flag) s.Bits(33, time); }
//
// spl/ does not include bitstream/, so it has this pair where bitstream/ has Pass. It serves what the core reads and
// also writes (SCTE-35 sections rewritten onto the time line, the MPEG-4 descriptors that become codec data); the
// reader alone serves the PSI and SI tables and the adaptation field. It has no lengths, names or checks: a field that
// the bytes do not hold reads as 0 and sets Failed(), and the caller checks the values. A header that is only ever
// read takes its fields from BitstreamReader directly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "spl/frame/bit_reader.h"
#include "spl/frame/bit_writer.h"

namespace SPL {

/// Marks reserved bits that a rewrite leaves as the output holds them: `s.Reserved(7, SPL::kKeep)`.
struct KeepBits {};
inline constexpr KeepBits kKeep{};

/// A field that the bytes do not hold reads as 0 and makes the pass fail.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> bytes)
      : bytes_(bytes), reader_(bytes.data(), static_cast<uint32_t>(bytes.size())) {}

  /// Up to 64 bits; a narrower field keeps the low ones.
  template <class Field>
  void Bits(uint32_t width, Field& field) {
    field = static_cast<Field>(reader_.ReadBits64(width));
  }
  /// Bits that a read passes over.
  void Reserved(uint32_t width, uint64_t /*written*/ = ~uint64_t{0}) { reader_.SkipBits(width); }
  void Reserved(uint32_t width, KeepBits /*kept*/) { Reserved(width); }
  /// The number of elements of `list`, which gets that size.
  void Count(uint32_t width, auto& list) { list.resize(reader_.ReadBits(width)); }
  /// As many bytes as `bytes` has.
  void Bytes(std::vector<uint8_t>& bytes) {
    for (uint8_t& byte : bytes) Bits(8, byte);
  }
  /// Whether `width` further bits are there, which only the enclosing length tells.
  bool Optional(uint32_t width, bool& present) { return present = reader_.GetBitsLeft() >= width; }

  /// The next `size` bytes, from a byte boundary; none if there are fewer.
  std::span<const uint8_t> Take(size_t size) {
    const auto rest = GetRest();
    reader_.SkipBits(uint64_t{size} * 8);
    return rest.first(size <= rest.size() ? size : 0);
  }
  /// A partly read byte counts as read.
  size_t GetSize() const { return static_cast<size_t>(reader_.GetBytePosition()); }
  std::span<const uint8_t> GetRest() const { return bytes_.subspan(GetSize()); }
  bool Failed() const { return reader_.HasError(); }

 private:
  std::span<const uint8_t> bytes_;
  BitstreamReader reader_;
};

/// Without an output it only measures.
class FieldWriter {
 public:
  FieldWriter() = default;
  explicit FieldWriter(BitstreamWriter& output) : output_(&output) {}

  void Bits(uint32_t width, uint64_t value) {
    bits_ += width;
    if (output_) output_->PutBits(value, width);
  }
  void Reserved(uint32_t width, uint64_t written = ~uint64_t{0}) { Bits(width, written); }
  /// Leaves the output's bits as they are.
  void Reserved(uint32_t width, KeepBits /*kept*/) {
    bits_ += width;
    if (output_) output_->SkipBits(width);
  }
  void Count(uint32_t width, const auto& list) { Bits(width, list.size()); }
  void Bytes(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) Bits(8, byte);
  }
  bool Optional(uint32_t /*width*/, bool present) { return present; }
  /// Zeros up to the next whole byte.
  void Align() { Bits(-bits_ % 8, 0); }

  /// A partly written byte counts.
  size_t GetSize() const { return (bits_ + 7) / 8; }
  bool Failed() const { return output_ && output_->HasOverflowed(); }

 private:
  BitstreamWriter* output_ = nullptr;
  size_t bits_ = 0;
};

}  // namespace SPL
