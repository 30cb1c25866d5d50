/*
 * Lays out ancillary data packets as 10-bit words, with their parity and checksum, and splits a
 * payload into packets and stuffing. Measure fills in the count and the checksum of each packet
 * from its words, so it must run before Write when they have changed.
 */
#include "bitstream/ancillary_data/st2038_packet.h"

#include <bit>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"

namespace bitstream {
namespace {

constexpr uint8_t kStuffingByte = 0xFF;
constexpr uint16_t kNineBits = 0x1FF;
constexpr uint16_t kBit8 = 0x100;
constexpr uint16_t kBit9 = 0x200;

}  // namespace

// 0x61 has three ones, which gives 0x161; 0x03 has two, which gives 0x203.
uint16_t WithParity(uint8_t value) {
  const uint16_t parity = std::popcount(value) % 2 ? kBit8 : kBit9;
  return value | parity;
}

uint16_t ST2038DataPacket::Data::CalcChecksum() const {
  // Overflow of the 16 bits does no harm, as only the low 9 are kept. 0x161 + 0x101 + 0x200 =
  // 0x462 leaves 0x062, and with bit 8 clear the result is 0x262.
  uint16_t sum = DID + SDID + data_count;
  for (const uint16_t word : user_data_word) sum += word;
  sum &= kNineBits;
  return sum | (sum & kBit8 ? 0 : kBit9);
}

void ST2038DataPacket::Data::Syntax(Pass& s) {
  s.LogAs(log_sources::kAncillaryHeaders);
  if (s.visiting()) {
    uint8_t prefix = 0;  // Constant; JSON read drops it.
    s.Bits(6, FIELD(prefix));
  } else {
    s.RequireEq("prefix", s.Reserved(6, 0), "0b000000", 0);
  }
  s.Bits(1, FIELD(c_not_y_channel_flag));
  s.Bits(11, FIELD(line_number));
  s.Bits(12, FIELD(horizontal_offset));
  s.Bits(10, FIELD(DID));
  s.Bits(10, FIELD(SDID));
  if (s.measuring()) {
    // The count has 8 bits beside its parity, so 256 words would be announced as 0.
    if (user_data_word.size() > kMaxWords) return s.Fail(kBadData);
    data_count = WithParity(static_cast<uint8_t>(user_data_word.size()));
  }
  s.Bits(10, FIELD(data_count));
  // The mask takes off the parity bits: 0x203 announces 3 words.
  s.Values(10, FIELD(user_data_word), data_count & 0xFF);
  if (s.measuring()) checksum_word = CalcChecksum();
  s.Bits(10, FIELD(checksum_word));
  s.RequireEq(FIELD(checksum_word), "CalcChecksum()", CalcChecksum());
  while (s.ok() && s.BitPosition() % 8 != 0) s.RequireEq("suffix", s.Reserved(1, 1), FIELD(1));
}

void ST2038DataPacket::Syntax(Pass& s) {
  if (!s.reading()) return s.List(FIELD(ANC_data_packets), ANC_data_packets.size());

  // A packet's first byte has its top six bits zero, so the first 0xFF ends the packets.
  BitstreamContext& context = s.context();
  // The object may be read into again, and must not keep the packets of the payload before.
  ANC_data_packets.clear();
  while (s.ok() && s.BytesLeft() > 0 && PeekBits(context, 8) != kStuffingByte)
    s.Nested(ANC_data_packets.emplace_back());
  s.LogAs(log_sources::kAncillaryHeaders, "stuffing_bytes");
  while (s.ok() && s.BytesLeft() > 0)
    s.RequireEq("stuffing_byte", s.Reserved(8, kStuffingByte), "0b11111111", kStuffingByte);
}

}  // namespace bitstream
