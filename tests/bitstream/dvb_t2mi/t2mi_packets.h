// Hand-packed T2-MI packets.
#pragma once

#include <optional>

#include "support/bytes.h"
#include "support/transport.h"

namespace test {

/// A whole packet with its CRC-32; `payload_bits` defaults to all bits of `payload`.
inline Bytes T2miPacket(uint8_t type, ByteSpan payload, uint8_t count = 0, std::optional<uint16_t> payload_bits = {}) {
  BitPacker header;
  header.Bits(8, type).Bits(8, count).Bits(4, 0).Bits(12, 0).Bits(16, payload_bits.value_or(payload.size() * 8));
  return WithCrc(Join({header.bytes(), Bytes(payload.begin(), payload.end())}));
}

}  // namespace test
