// The teletext packets of EN 300 706 as the EBU data units of EN 300 472 carry them: error correction, packet
// address, page header, display row, and the triplet packets X/26, X/28 and M/29.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bitstream/common/result.h"
#include "bitstream/dvb_teletext/data_units.h"

namespace bitstream {

/// A data unit carries each byte with its bits in the reverse of the transmission order (EN 300 472, 4.4).
constexpr uint8_t ReverseBits(uint8_t byte) {
  byte = static_cast<uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
  byte = static_cast<uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
  return static_cast<uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

/// Hamming 8/4 (EN 300 706, 8.2) of a byte whose bit 0 came first. One error is corrected; two give
/// `kInconsistent` and a nibble of 0.
Result Hamming84Decode(uint8_t code, uint8_t& nibble);

/// Hamming 24/18 (EN 300 706, 8.3) of three bytes, the first in bits 0 to 7, each with its first bit lowest. The
/// value holds D1 to D18 with D1 in bit 0. One error is corrected; two give `kInconsistent` and a value of 0.
Result Hamming2418Decode(uint32_t word, uint32_t& value);

/// The 7 bits of a character byte as received in a data unit, or 0 if its parity is not odd (EN 300 706, 8.1).
uint8_t DecodeOddParity(uint8_t received);

/// What every packet has; the prefix is the same for all packets of one magazine and number.
struct TeletextPacket {
  static constexpr uint16_t kClockRunIn = 0xAAAA;

  uint16_t clock_run_in = kClockRunIn;
  uint8_t framing_code = TxtDataField::kFramingCode;
  uint8_t magazine = 0;  ///< 0 to 7; 0 is magazine 8.
  uint8_t packet_number = 0;

  virtual ~TeletextPacket() = default;
  bool SamePrefix(const TeletextPacket& other) const {
    return clock_run_in == other.clock_run_in && framing_code == other.framing_code && magazine == other.magazine &&
           packet_number == other.packet_number;
  }
};

/// Packet X/0 (EN 300 706, 9.3.1). Each flag is 0 or 1, and is the control bit named beside it.
struct PageHeader : TeletextPacket {
  uint8_t page_units = 0;
  uint8_t page_tens = 0;
  uint8_t subcode_s1 = 0;
  uint8_t subcode_s2 = 0;  ///< 3 bits.
  uint8_t erase_page = 0;  ///< C4
  uint8_t subcode_s3 = 0;
  uint8_t subcode_s4 = 0;            ///< 2 bits.
  uint8_t newsflash = 0;             ///< C5
  uint8_t subtitle = 0;              ///< C6
  uint8_t suppress_header = 0;       ///< C7
  uint8_t update_indicator = 0;      ///< C8
  uint8_t interrupted_sequence = 0;  ///< C9
  uint8_t inhibit_display = 0;       ///< C10
  uint8_t magazine_serial = 0;       ///< C11
  uint8_t national_option_c12 = 0;
  uint8_t national_option_c13 = 0;
  uint8_t national_option_c14 = 0;
  std::array<uint8_t, 32> display_data{};  ///< 7-bit characters, 0 where the parity failed.
  uint8_t page_number = 0;                 ///< Tens in the high nibble.
  uint16_t subcode = 0;

  /// C12 to C14 as the national option of a character set designation (EN 300 706, table 32).
  uint8_t NationalOption() const {
    return static_cast<uint8_t>(national_option_c12 << 2 | national_option_c13 << 1 | national_option_c14);
  }
  bool operator==(const PageHeader& other) const;
};

/// Packets X/1 to X/25: a display row.
struct Packet_X1_X25 : TeletextPacket {
  std::array<uint8_t, 40> data{};  ///< 7-bit characters, 0 where the parity failed.
  std::string text;                ///< UTF-8, which the page decoder fills.
  uint8_t parity_errors = 0;       ///< Characters that are 0 because their parity failed.

  bool operator==(const Packet_X1_X25& other) const { return SamePrefix(other) && data == other.data; }
};

/// Packets X/26, X/28 and M/29: a designation code and 13 triplets.
struct Packet_X26_X28_M29 : TeletextPacket {
  uint32_t designation_code = 0;
  std::array<uint32_t, 13> triplets{};  ///< 18 data bits each, D1 in bit 0.

  bool operator==(const Packet_X26_X28_M29& other) const {
    return SamePrefix(other) && designation_code == other.designation_code && triplets == other.triplets;
  }
};

/// `kInconsistent` if either byte cannot be corrected.
Result DecodePacketAddress(const TxtDataField& unit, uint8_t& magazine, uint8_t& packet_number);
/// `kInconsistent` at the first byte that cannot be corrected; the header is then not to be used.
Result DecodePageHeader(const TxtDataField& unit, PageHeader& header);
/// Clears `text`. Never fails: a parity error leaves a 0, and is counted.
Result DecodePacketX1X25(const TxtDataField& unit, Packet_X1_X25& row);
Result DecodePacketX26X28M29(const TxtDataField& unit, Packet_X26_X28_M29& packet);

}  // namespace bitstream
