/*
 * Computes the CRC most significant bit first, four bytes per step, from tables built at compile
 * time.
 */
#include "platform/crc32.h"

#include <array>

#include "platform/big_endian.h"

namespace platform {
namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

/// kTables[n][b] is the remainder of the byte b followed by n zero bytes.
constexpr auto kTables = [] {
  std::array<std::array<uint32_t, 256>, 4> tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte << 24;
    for (auto& table : tables) {
      // crc is not reset between tables, so each pass appends one more zero byte to the remainder
      // before it.
      for (int bit = 0; bit < 8; ++bit) crc = crc << 1 ^ (crc >> 31 ? kPolynomial : 0);
      table[byte] = crc;
    }
  }
  return tables;
}();

}  // namespace

uint32_t Crc32Mpeg2(std::span<const uint8_t> bytes, uint32_t crc) {
  for (; bytes.size() >= 4; bytes = bytes.subspan(4)) {
    crc ^= LoadBe32(bytes.data());
    // The first of the four bytes is followed by three others, hence table 3; the last by none,
    // hence table 0.
    crc = kTables[3][crc >> 24] ^ kTables[2][crc >> 16 & 0xFF] ^ kTables[1][crc >> 8 & 0xFF] ^ kTables[0][crc & 0xFF];
  }
  for (const uint8_t byte : bytes) crc = crc << 8 ^ kTables[0][crc >> 24 ^ byte];
  return crc;
}

}  // namespace platform
