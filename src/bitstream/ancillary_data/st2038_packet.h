// The payload of an SMPTE ST 2038 PES packet: SMPTE ST 291 ancillary data packets of 10-bit words, each padded with
// ones to a byte boundary, then 0xFF bytes to the end.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/common/stream.h"

namespace bitstream {

/// Failed checks of the ancillary data classes are logged under this source.

struct ST2038DataPacket : SyntaxObject {
  /// One ANC data packet. `DID`, `SDID`, `data_count` and the user data words are whole 10-bit words, parity bits
  /// included; Read does not check the parity.
  struct Data : SyntaxObject {
    static constexpr size_t kMaxWords = 255;

    uint8_t c_not_y_channel_flag{};
    uint16_t line_number{};        ///< 11 bits.
    uint16_t horizontal_offset{};  ///< 12 bits.
    uint16_t DID{};
    uint16_t SDID{};
    uint16_t data_count{};  ///< The number of user data words in its low 8 bits.
    std::vector<uint16_t> user_data_word;
    uint16_t checksum_word{};

    /// SMPTE ST 291: the 9-bit sum of `DID` to the last user data word, and its bit 8 inverted as bit 9.
    uint16_t CalcChecksum() const;
    /// The vertical blanking of the second field of a 1125-line interlaced picture (SMPTE ST 274).
    bool InSecondFieldBlanking() const { return 561 <= line_number && line_number <= 583; }

    /// Measure sets `data_count` and `checksum_word`, each with its parity bits, from the user data words.
    void Syntax(Pass& s) override;
    bool operator==(const Data&) const = default;
  };

  std::vector<Data> ANC_data_packets;

  /// Write puts no stuffing behind the packets.
  void Syntax(Pass& s) override;
  bool operator==(const ST2038DataPacket&) const = default;
};

/// A 10-bit word of ST 291 for an 8-bit value: bit 8 is the even parity of bits 0 to 7, bit 9 its inverse.
uint16_t WithParity(uint8_t value);

}  // namespace bitstream
