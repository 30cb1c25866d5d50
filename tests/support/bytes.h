// Byte strings for tests: literals, joining, noise and hand-packed bit fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

/// Hex("47 1F ff10"); anything but hexadecimal digits is skipped.
Bytes Hex(std::string_view digits);
std::string ToHex(ByteSpan bytes);
Bytes Ascii(std::string_view text);

/// The same noise for the same seed on every target.
Bytes RandomBytes(size_t size, uint32_t seed = 1);

void Append(Bytes& to, ByteSpan bytes);
Bytes Join(const std::vector<Bytes>& parts);

/// Calls `push` with consecutive pieces of at most `chunk_size` bytes. Each is a copy in a block of its own, so
/// that the sanitizer sees a read past its end or after the call.
void ForEachChunk(ByteSpan bytes, size_t chunk_size, auto&& push) {
  for (size_t offset = 0; offset < bytes.size(); offset += chunk_size) {
    const ByteSpan part = bytes.subspan(offset, std::min(chunk_size, bytes.size() - offset));
    Bytes chunk(part.begin(), part.end());
    push(std::span(chunk));
  }
}

/// Packs fields most significant bit first, independently of the writers under test:
///   Bytes b = BitPacker().Bits(3, 5).Ones(5).Ue(7).Trailing().bytes();
class BitPacker {
 public:
  BitPacker& Bits(int width, uint64_t value);
  BitPacker& Flag(bool value) { return Bits(1, value); }
  BitPacker& Ones(int width) { return Bits(width, ~uint64_t{0}); }
  BitPacker& Ue(uint64_t value);
  BitPacker& Se(int64_t value);
  BitPacker& Raw(ByteSpan bytes);
  /// The size of `bytes` in `width` bits, then the bytes.
  BitPacker& Sized(int width, ByteSpan bytes) { return Bits(width, bytes.size()).Raw(bytes); }
  /// Zeros up to the next byte boundary.
  BitPacker& Align() { return Bits(-bit_count_ & 7, 0); }
  /// rbsp_trailing_bits.
  BitPacker& Trailing() { return Flag(true).Align(); }

  size_t bit_count() const { return bit_count_; }
  Bytes bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  size_t bit_count_ = 0;
};

/// Inserts the emulation-prevention bytes of H.264, H.265 and VC-1.
Bytes Escape(ByteSpan rbsp);

}  // namespace test
