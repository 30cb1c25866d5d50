/*
 * Turns the raw bytes of a TxtDataField into packet addresses, page headers, text rows and
 * triplets, correcting single bit errors where the Hamming codes allow it. The unit keeps each
 * byte's bits last first, so Hamming-coded bytes pass through ReverseBits before they are decoded,
 * while DecodeOddParity does its own reversal. A Hamming code beyond correction ends a decoder
 * with kInconsistent; a character with bad parity becomes 0 and decoding goes on. No state is kept
 * between calls.
 */
#include "bitstream/dvb_teletext/packets.h"

#include <bit>
#include <iterator>
#include <tuple>

namespace bitstream {
namespace {

/// Whether the bits of `mask` in `word` have odd parity, as every Hamming check of EN 300 706 requires.
constexpr bool OddParity(uint32_t word, uint32_t mask) { return std::popcount(word & mask) % 2 == 1; }

// Hamming 8/4 (EN 300 706, 8.2): P1 D1 P2 D2 P3 D3 P4 D4 from bit 0 on.
constexpr uint32_t kCheckA84 = 0b1010'0011;  // P1 D1 D3 D4
constexpr uint32_t kCheckB84 = 0b1000'1110;  // D1 P2 D2 D4
constexpr uint32_t kCheckC84 = 0b0011'1010;  // D1 D2 P3 D3
// Covers all eight bits: one wrong bit makes this check fail and two let it pass, which tells the
// two cases apart.
constexpr uint32_t kCheckD84 = 0xFF;

/// Bit n - 1 set for each position n from 1 to 23 that has `bit` set in its number (EN 300 706, 8.3).
constexpr uint32_t PositionsWith(unsigned bit) {
  // For bit 4 these are positions 16 to 23, which gives the mask 0x7F8000. Position 24 stays out,
  // as it belongs to the overall parity alone.
  uint32_t mask = 0;
  for (unsigned n = 1; n <= 23; ++n) {
    if (n >> bit & 1) mask |= 1u << (n - 1);
  }
  return mask;
}

constexpr uint32_t kChecks2418[] = {PositionsWith(0), PositionsWith(1), PositionsWith(2), PositionsWith(3),
                                    PositionsWith(4)};
constexpr uint32_t kAllBits2418 = 0xFFFFFF;

/// The positions of D1 to D18: B3, B5 to B7, B9 to B15, B17 to B23.
constexpr uint32_t kDataPositions2418 = 0x7F7F74;

uint8_t ControlBit(uint8_t nibble, unsigned bit) { return nibble >> bit & 1; }

}  // namespace

Result Hamming84Decode(uint8_t code, uint8_t& nibble) {
  const bool a = OddParity(code, kCheckA84), b = OddParity(code, kCheckB84), c = OddParity(code, kCheckC84);
  nibble = 0;
  // A failed check under a correct overall parity means two wrong bits, which cannot be located.
  // `nibble` is then 0.
  if (!(a && b && c) && OddParity(code, kCheckD84)) return kInconsistent;
  // One error, in a data bit if more than one check fails.
  const unsigned failed = unsigned{!a} | unsigned{!b} << 1 | unsigned{!c} << 2;
  // Indexed by the failed checks. D4 is in checks A and B but not in C, so an error there gives 1
  // + 2 = 3 and flips bit 7. A single failed check points to its own parity bit, which needs no
  // repair.
  constexpr uint8_t kFlip[8] = {0, 0, 0, 1 << 7, 0, 1 << 5, 1 << 3, 1 << 1};
  code ^= kFlip[failed];
  // Gathers bits 1, 3, 5 and 7 into bits 0 to 3: 0xEA gives 15.
  nibble = static_cast<uint8_t>((code >> 1 & 1) | (code >> 2 & 2) | (code >> 3 & 4) | (code >> 4 & 8));
  return kOk;
}

Result Hamming2418Decode(uint32_t word, uint32_t& value) {
  value = 0;
  // Ends up as the position of a single wrong bit, because each check covers the positions with
  // its bit set. An error at position 5 fails checks 0 and 2, 1 + 4 = 5, and bit 4 of the word is
  // flipped.
  unsigned failed = 0;
  for (unsigned check = 0; check < std::size(kChecks2418); ++check) {
    if (!OddParity(word, kChecks2418[check])) failed |= 1u << check;
  }
  if (failed != 0) {
    if (OddParity(word, kAllBits2418)) return kInconsistent;
    if (failed < 24) word ^= 1u << (failed - 1);  // Position 24 is P6, and none lies beyond it.
  }
  // Takes the data positions from the lowest up, clearing one per round, so D1 at bit 2 of the
  // word lands in bit 0 of the value and D18 in bit 17.
  for (uint32_t positions = kDataPositions2418, bit = 0; positions != 0; positions &= positions - 1, ++bit) {
    value |= (word >> std::countr_zero(positions) & 1) << bit;
  }
  return kOk;
}

uint8_t DecodeOddParity(uint8_t received) {
  // After the reversal the parity bit is on top and the mask drops it: a received 0x83 becomes
  // 0xC1 and then 0x41, the letter A.
  return OddParity(received, 0xFF) ? static_cast<uint8_t>(ReverseBits(received) & 0x7F) : 0;
}

// page_number and subcode are not compared here, since DecodePageHeader builds them from fields
// that are.
bool PageHeader::operator==(const PageHeader& other) const {
  const auto fields = [](const PageHeader& h) {
    return std::tie(h.page_units, h.page_tens, h.subcode_s1, h.subcode_s2, h.erase_page, h.subcode_s3, h.subcode_s4,
                    h.newsflash, h.subtitle, h.suppress_header, h.update_indicator, h.interrupted_sequence,
                    h.inhibit_display, h.magazine_serial, h.national_option_c12, h.national_option_c13,
                    h.national_option_c14, h.display_data);
  };
  return SamePrefix(other) && fields(*this) == fields(other);
}

Result DecodePacketAddress(const TxtDataField& unit, uint8_t& magazine, uint8_t& packet_number) {
  uint8_t first = 0, second = 0;
  if (Hamming84Decode(ReverseBits(static_cast<uint8_t>(unit.magazine_and_packet_address >> 8)), first) ||
      Hamming84Decode(ReverseBits(static_cast<uint8_t>(unit.magazine_and_packet_address)), second)) {
    return kInconsistent;
  }
  // The top bit of the first nibble is the lowest of the packet number. Nibbles 9 and 11 give
  // magazine 1 and packet 1 + 22 = 23; the number ranges from 0 to 31.
  magazine = first & 7;
  packet_number = static_cast<uint8_t>(first >> 3 | second << 1);
  return kOk;
}

Result DecodePageHeader(const TxtDataField& unit, PageHeader& header) {
  constexpr size_t kHamming = 8;
  uint8_t nibbles[kHamming];
  // All eight nibbles are decoded before a field is set, so a failure leaves `header` as it was.
  for (size_t i = 0; i < kHamming; ++i) {
    if (Hamming84Decode(ReverseBits(unit.data_block[i]), nibbles[i])) return kInconsistent;
  }
  header.page_units = nibbles[0];
  header.page_tens = nibbles[1];
  header.subcode_s1 = nibbles[2];
  header.subcode_s2 = nibbles[3] & 7;
  header.erase_page = ControlBit(nibbles[3], 3);
  header.subcode_s3 = nibbles[4];
  header.subcode_s4 = nibbles[5] & 3;
  header.newsflash = ControlBit(nibbles[5], 2);
  header.subtitle = ControlBit(nibbles[5], 3);
  header.suppress_header = ControlBit(nibbles[6], 0);
  header.update_indicator = ControlBit(nibbles[6], 1);
  header.interrupted_sequence = ControlBit(nibbles[6], 2);
  header.inhibit_display = ControlBit(nibbles[6], 3);
  header.magazine_serial = ControlBit(nibbles[7], 0);
  header.national_option_c12 = ControlBit(nibbles[7], 1);
  header.national_option_c13 = ControlBit(nibbles[7], 2);
  header.national_option_c14 = ControlBit(nibbles[7], 3);
  for (size_t i = 0; i < header.display_data.size(); ++i)
    header.display_data[i] = DecodeOddParity(unit.data_block[kHamming + i]);
  // The digits stay in hexadecimal places: tens 8 and units 8 give 0x88, not 88.
  header.page_number = static_cast<uint8_t>(header.page_units | header.page_tens << 4);
  // S2 has 3 bits and S4 has 2, so bit 7 stays clear and the largest subcode is 0x3F7F.
  header.subcode = static_cast<uint16_t>(header.subcode_s1 | header.subcode_s2 << 4 | header.subcode_s3 << 8 |
                                         header.subcode_s4 << 12);
  return kOk;
}

Result DecodePacketX1X25(const TxtDataField& unit, Packet_X1_X25& row) {
  // Cleared so that a reused row does not keep the text of an earlier packet.
  row.text.clear();
  row.parity_errors = 0;
  for (size_t i = 0; i < row.data.size(); ++i) {
    row.data[i] = DecodeOddParity(unit.data_block[i]);
    // Counted from the received byte, because a 0 in `data` can also be a correctly received code
    // 0.
    row.parity_errors += !OddParity(unit.data_block[i], 0xFF);
  }
  return kOk;
}

Result DecodePacketX26X28M29(const TxtDataField& unit, Packet_X26_X28_M29& packet) {
  uint8_t designation = 0;
  if (Hamming84Decode(ReverseBits(unit.data_block[0]), designation)) return kInconsistent;
  packet.designation_code = designation;
  // Three bytes per triplet follow the designation byte, the first holding the low bits; 13
  // triplets fill the 40 bytes. A failure part way leaves the new designation and the triplets
  // decoded so far in `packet`, so its contents count only on kOk.
  for (size_t k = 0; k < packet.triplets.size(); ++k) {
    const uint8_t* bytes = &unit.data_block[1 + 3 * k];
    const uint32_t word = ReverseBits(bytes[0]) | ReverseBits(bytes[1]) << 8 | uint32_t{ReverseBits(bytes[2])} << 16;
    if (Hamming2418Decode(word, packet.triplets[k])) return kInconsistent;
  }
  return kOk;
}

}  // namespace bitstream
