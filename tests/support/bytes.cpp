/*
 * Turns text, numbers and noise into byte vectors. Hex, Ue, Se and Raw all end in BitPacker::Bits,
 * so a field may start at any bit of a byte, and chained calls follow stream order. Escape looks
 * at whole bytes and so takes a finished payload.
 */
#include "support/bytes.h"

#include <bit>
#include <cctype>
#include <random>

#include "platform/text.h"

namespace test {

Bytes Hex(std::string_view digits) {
  BitPacker packer;
  for (const unsigned char c : digits) {
    // An odd number of digits leaves the last one in the high half of its byte: "123" gives 12 30.
    if (std::isxdigit(c)) packer.Bits(4, std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return packer.bytes();
}

std::string ToHex(ByteSpan bytes) {
  std::string text;
  for (const uint8_t byte : bytes) text += platform::Format("%02X", byte);
  return text;
}

Bytes Ascii(std::string_view text) { return {text.begin(), text.end()}; }

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

void Append(Bytes& to, ByteSpan bytes) { to.insert(to.end(), bytes.data(), bytes.data() + bytes.size()); }

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes joined;
  for (const Bytes& part : parts) Append(joined, part);
  return joined;
}

BitPacker& BitPacker::Bits(int width, uint64_t value) {
  for (int bit = width - 1; bit >= 0; --bit, ++bit_count_) {
    if (bit_count_ % 8 == 0) bytes_.push_back(0);
    // Shifting by 64 or more is undefined, so wider fields get leading zeros instead.
    if (bit < 64 && (value >> bit & 1)) bytes_.back() |= 0x80 >> bit_count_ % 8;
  }
  return *this;
}

BitPacker& BitPacker::Ue(uint64_t value) {
  // 7 becomes 8, which is four bits long, hence 2 * 4 - 1 = 7 bits: 0001000.
  return Bits(2 * static_cast<int>(std::bit_width(value + 1)) - 1, value + 1);
}

// Maps 1, -1, 2, -2 to 1, 2, 3, 4.
BitPacker& BitPacker::Se(int64_t value) { return Ue(value > 0 ? 2 * value - 1 : -2 * value); }

BitPacker& BitPacker::Raw(ByteSpan bytes) {
  for (const uint8_t byte : bytes) Bits(8, byte);
  return *this;
}

Bytes Escape(ByteSpan rbsp) {
  Bytes escaped;
  int zeros = 0;
  for (const uint8_t byte : rbsp) {
    // 00 00 00 00 becomes 00 00 03 00 00, as the inserted byte restarts the count of zeros.
    if (zeros == 2 && byte <= 3) {
      escaped.push_back(3);
      zeros = 0;
    }
    escaped.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return escaped;
}

}  // namespace test
