#include <gtest/gtest.h>

#include <bit>

#include "bitstream/dvb_teletext/packets.h"
#include "teletext_units.h"

namespace test {
namespace {

using namespace bitstream;

TEST(Hamming84, CorrectsEverySingleErrorAndRefusesEveryDoubleOne) {
  // Every byte lies within one bit of exactly one code of the standard's table, or two bits from several.
  for (unsigned byte = 0; byte < 256; ++byte) {
    int nearest = -1, distance = 9;
    for (int nibble = 0; nibble < 16; ++nibble) {
      const int d = std::popcount(byte ^ kHamming84[nibble]);
      if (d < distance) std::tie(nearest, distance) = std::pair(nibble, d);
    }
    uint8_t decoded = 0xAA;
    const Result result = Hamming84Decode(static_cast<uint8_t>(byte), decoded);
    if (distance <= 1) {
      EXPECT_EQ(result, kOk) << byte;
      EXPECT_EQ(decoded, nearest) << byte;
    } else {
      EXPECT_EQ(distance, 2) << byte;
      EXPECT_EQ(result, kInconsistent) << byte;
      EXPECT_EQ(decoded, 0) << byte;
    }
  }
}

TEST(Hamming2418, CorrectsEverySingleErrorAndRefusesEveryDoubleOne) {
  // Counted, not asserted one by one: there are some seven million cases.
  size_t wrong = 0, cases = 0;
  uint32_t value = 0;
  for (uint32_t data = 0; data < 1u << 18; ++data) {
    const uint32_t code = Hamming2418Encode(data);
    for (int bit = -1; bit < 24; ++bit, ++cases) {
      const uint32_t word = bit < 0 ? code : code ^ 1u << bit;
      wrong += Hamming2418Decode(word, value) != kOk || value != data;
    }
  }
  // The checks are linear in the word, so every error pattern on a spread of words covers them all.
  for (uint32_t data = 0; data < 1u << 18; data += 97) {
    const uint32_t code = Hamming2418Encode(data);
    for (int first = 0; first < 24; ++first) {
      for (int second = first + 1; second < 24; ++second, ++cases) {
        wrong += Hamming2418Decode(code ^ 1u << first ^ 1u << second, value) != kInconsistent || value != 0;
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "of " << cases;
}

TEST(Hamming2418, AcceptsChecksThatPointPastTheWordWithItsDataUnchanged) {
  // With P1 to P5 all wrong, the checks name position 31: no data bit is touched.
  const uint32_t code = Hamming2418Encode(0x2A5A5) ^ 0x808B;  // positions 1, 2, 4, 8 and 16
  uint32_t value = 0;
  EXPECT_EQ(Hamming2418Decode(code, value), kOk);
  EXPECT_EQ(value, 0x2A5A5u);
}

TEST(TeletextCharacters, ComeOnlyFromBytesWithOddParity) {
  for (unsigned character = 0; character < 128; ++character) {
    const uint8_t good = OnWire(WithParity(static_cast<uint8_t>(character)));
    EXPECT_EQ(DecodeOddParity(good), character);
    EXPECT_EQ(DecodeOddParity(good ^ 0x01), 0) << character;  // The parity bit itself.
    EXPECT_EQ(DecodeOddParity(good ^ 0x40), 0) << character;
  }
}

TxtDataField UnitFrom(ByteSpan bytes) {
  TxtDataField unit;
  BitstreamContext context = ReadContext(bytes);
  EXPECT_EQ(unit.Read(context), kOk);
  return unit;
}

TEST(TeletextPackets, AddressAndHeaderFieldsComeFromTheirHammingBytes) {
  const Bytes wire = TeletextUnits(5).Header(
      0x3A, {.erase = true, .subtitle = true, .option = 0b110, .subcode = 0x3F7E}, "Header text");
  const TxtDataField unit = UnitFrom(wire);
  uint8_t magazine = 0, packet = 0;
  ASSERT_EQ(DecodePacketAddress(unit, magazine, packet), kOk);
  EXPECT_EQ(magazine, 5);
  EXPECT_EQ(packet, 0);

  PageHeader header;
  ASSERT_EQ(DecodePageHeader(unit, header), kOk);
  EXPECT_EQ(header.page_number, 0x3A);
  EXPECT_EQ(header.subcode, 0x3F7E);
  EXPECT_EQ(header.subcode_s2, 7);
  EXPECT_EQ(header.erase_page, 1);
  EXPECT_EQ(header.subtitle, 1);
  EXPECT_EQ(header.newsflash, 0);
  EXPECT_EQ(header.NationalOption(), 0b110);
  EXPECT_EQ(std::string(header.display_data.begin(), header.display_data.begin() + 11), "Header text");

  // Byte 3 of 0x9: S2 of 1 and the erase flag.
  Bytes nine = wire;
  nine[6 + 3] = OnWire(kHamming84[0x9]);
  ASSERT_EQ(DecodePageHeader(UnitFrom(nine), header), kOk);
  EXPECT_EQ(header.subcode_s2, 1);
  EXPECT_EQ(header.erase_page, 1);

  // Row 23 of magazine 8, and two errors in the second address byte.
  const Bytes row = TeletextUnits(0).Row(23, "x");
  ASSERT_EQ(DecodePacketAddress(UnitFrom(row), magazine, packet), kOk);
  EXPECT_EQ(magazine, 0);
  EXPECT_EQ(packet, 23);
  Bytes damaged = row;
  damaged[5] ^= 0x11;
  EXPECT_EQ(DecodePacketAddress(UnitFrom(damaged), magazine, packet), kInconsistent);
  damaged = wire;
  damaged[6 + 7] ^= 0x30;
  EXPECT_EQ(DecodePageHeader(UnitFrom(damaged), header), kInconsistent);
}

TEST(TeletextPackets, TripletPacketsKeepTheirDataBits) {
  std::array<uint32_t, 13> triplets{};
  for (uint32_t k = 0; k < 13; ++k) triplets[k] = (k * 0x1357B) & 0x3FFFF;
  Bytes wire = TeletextUnits(1).Triplets(28, 4, triplets);
  Packet_X26_X28_M29 packet;
  ASSERT_EQ(DecodePacketX26X28M29(UnitFrom(wire), packet), kOk);
  EXPECT_EQ(packet.designation_code, 4u);
  EXPECT_EQ(packet.triplets, triplets);

  wire[6 + 1 + 3 * 12] ^= 0x81;  // Two errors in the last triplet.
  EXPECT_EQ(DecodePacketX26X28M29(UnitFrom(wire), packet), kInconsistent);
}

}  // namespace
}  // namespace test
