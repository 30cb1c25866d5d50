// Hand-coded teletext packets in EBU data units (EN 300 706, EN 300 472), built from the standards' own tables
// and not from the decoder under test.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace test {

/// EN 300 706, 8.2, table: the Hamming 8/4 byte of each nibble, its first transmitted bit lowest.
inline constexpr uint8_t kHamming84[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                           0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

/// The byte as a data unit carries it: its first transmitted bit highest (EN 300 472, 4.4).
inline uint8_t OnWire(uint8_t transmitted) {
  uint8_t reversed = 0;
  for (int bit = 0; bit < 8; ++bit) reversed = static_cast<uint8_t>(reversed | ((transmitted >> bit) & 1) << (7 - bit));
  return reversed;
}

/// A 7-bit character with its odd-parity bit as bit 8 (EN 300 706, 8.1).
inline uint8_t WithParity(uint8_t character) {
  int ones = 0;
  for (int bit = 0; bit < 7; ++bit) ones += (character >> bit) & 1;
  return static_cast<uint8_t>((character & 0x7F) | (ones % 2 == 0 ? 0x80 : 0));
}

/// EN 300 706, 8.3: D1 to D18 at positions 3, 5 to 7, 9 to 15 and 17 to 23; P1 to P5 at 1, 2, 4, 8 and 16 make the
/// positions that have their bit in common odd; P6 at 24 makes all 24 odd. Bit n - 1 is position n.
inline uint32_t Hamming2418Encode(uint32_t data) {
  uint32_t word = 0;
  for (int position = 1, bit = 0; position <= 23; ++position) {
    if ((position & (position - 1)) == 0) continue;  // A parity position.
    word |= ((data >> bit++) & 1u) << (position - 1);
  }
  for (int parity = 1; parity <= 16; parity <<= 1) {
    int ones = 0;
    for (int position = 1; position <= 23; ++position) ones += (position & parity) ? (word >> (position - 1)) & 1 : 0;
    if (ones % 2 == 0) word |= 1u << (parity - 1);
  }
  int ones = 0;
  for (int position = 1; position <= 23; ++position) ones += (word >> (position - 1)) & 1;
  if (ones % 2 == 0) word |= 1u << 23;
  return word;
}

struct HeaderFlags {
  bool erase = false;     // C4
  bool subtitle = false;  // C6
  uint8_t option = 0;     // C12 C13 C14 as a number
  uint16_t subcode = 0;
};

/// Builds the data units of one magazine's packets.
class TeletextUnits {
 public:
  explicit TeletextUnits(uint8_t magazine, uint8_t data_unit_id = 0x03) : magazine_(magazine & 7), id_(data_unit_id) {}

  /// 40 bytes in transmission order.
  Bytes Unit(uint8_t packet, const std::array<uint8_t, 40>& transmitted) const {
    Bytes unit = {id_, 0x2C, 0xC0 | 1 << 5 | 21, 0xE4};
    unit.push_back(OnWire(kHamming84[magazine_ | (packet & 1) << 3]));
    unit.push_back(OnWire(kHamming84[packet >> 1]));
    for (const uint8_t byte : transmitted) unit.push_back(OnWire(byte));
    return unit;
  }

  /// Packet X/0 with 32 characters of header text.
  Bytes Header(uint8_t page, HeaderFlags flags = {}, std::string_view text = "") const {
    std::array<uint8_t, 40> data{};
    const uint8_t nibbles[8] = {
        static_cast<uint8_t>(page & 0xF),
        static_cast<uint8_t>(page >> 4),
        static_cast<uint8_t>(flags.subcode & 0xF),
        static_cast<uint8_t>((flags.subcode >> 4 & 7) | flags.erase << 3),
        static_cast<uint8_t>(flags.subcode >> 8 & 0xF),
        static_cast<uint8_t>((flags.subcode >> 12 & 3) | flags.subtitle << 3),
        0,
        static_cast<uint8_t>((flags.option >> 2 & 1) << 1 | (flags.option >> 1 & 1) << 2 | (flags.option & 1) << 3),
    };
    for (int i = 0; i < 8; ++i) data[i] = kHamming84[nibbles[i]];
    for (size_t i = 0; i < 32; ++i) data[8 + i] = WithParity(i < text.size() ? text[i] : ' ');
    return Unit(0, data);
  }

  /// A display row of characters that are given as codes, padded with spaces.
  Bytes Row(uint8_t row, std::string_view codes) const {
    std::array<uint8_t, 40> data{};
    for (size_t i = 0; i < 40; ++i) data[i] = WithParity(i < codes.size() ? codes[i] : ' ');
    return Unit(row, data);
  }

  /// Packet X/26, X/28 or M/29 with its designation code and 13 triplets of 18 bits.
  Bytes Triplets(uint8_t packet, uint8_t designation, const std::array<uint32_t, 13>& triplets) const {
    std::array<uint8_t, 40> data{};
    data[0] = kHamming84[designation];
    for (size_t k = 0; k < 13; ++k) {
      const uint32_t word = Hamming2418Encode(triplets[k]);
      for (int b = 0; b < 3; ++b) data[1 + 3 * k + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    return Unit(packet, data);
  }

  /// X/28 format 1 for a page whose default G0 set is `group` with national option `option` (EN 300 706, 9.4.2).
  Bytes CharsetDesignation(uint8_t group, uint8_t option) const {
    const uint32_t first = static_cast<uint32_t>(group << 3 | option) << 7;
    return Triplets(28, 0, {first});
  }

 private:
  uint8_t magazine_;
  uint8_t id_;
};

/// A PES data field of EBU teletext: data_identifier 0x10 and the units.
inline Bytes DataField(const std::vector<Bytes>& units, uint8_t data_identifier = 0x10) {
  Bytes field = {data_identifier};
  for (const Bytes& unit : units) Append(field, unit);
  return field;
}

}  // namespace test
