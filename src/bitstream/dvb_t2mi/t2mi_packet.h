// The header of a DVB-T2 modulator interface packet (ETSI TS 102 773), and the size rule that frames packets.
#pragma once

#include <cstdint>

#include "bitstream/common/stream.h"

namespace bitstream {

/// Failed checks of the T2-MI classes are logged under this source.

enum T2MI_packet_type : uint8_t {
  T2MI_BASEBAND_FRAME = 0x00,
  T2MI_AUXILIARY_IQ_DATA = 0x01,
  T2MI_L1_CURRENT = 0x10,
  T2MI_L1_FUTURE = 0x11,
  T2MI_DVBT2_TIMESTAMP = 0x20,
  T2MI_INDIVIDUAL_ADDRESSING = 0x21,
  T2MI_FEF_PART_NULL = 0x30,
  T2MI_FEF_PART_IQ_DATA = 0x31,
};

bool is_packet_type_valid(uint8_t packet_type);

/// Reserved bits, which Read requires to be 0.
void T2miReserved(Pass& s, unsigned bits);

/// The packet header (6 bytes); the payload and the CRC-32 that follow are not part of it.
struct T2MI_packet : SyntaxObject {
  /// The header and the CRC-32 around the payload.
  static constexpr uint64_t kHeaderSize = 6;
  static constexpr uint64_t kCrcSize = 4;

  uint8_t packet_type{};
  uint8_t packet_count{};
  uint8_t superframe_idx{};
  uint16_t payload_len{};  ///< In bits.

  T2MI_packet() = default;
  T2MI_packet(uint8_t type, uint8_t count, uint8_t superframe, uint16_t payload_bits)
      : packet_type(type), packet_count(count), superframe_idx(superframe), payload_len(payload_bits) {}

  /// The payload's bytes: `payload_len` rounded up.
  uint64_t PayloadSize() const { return (payload_len + 7u) / 8; }

  void Walk(Pass& s) override;
  void Syntax(Pass& s) override;
  bool operator==(const T2MI_packet&) const = default;
};

/// The size of the whole packet that starts at the cursor, CRC-32 included, from its header; 0 when fewer than the
/// 6 bytes of a header are left. The context does not move.
uint64_t t2mi_packet_size(const BitstreamContext& context);

}  // namespace bitstream
