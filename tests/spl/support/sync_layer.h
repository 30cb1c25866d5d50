// Hand-packed MPEG-4 object descriptors and sync layer headers (ISO/IEC 14496-1).
#pragma once

#include "support/transport.h"

namespace test {

// Writes the size in groups of seven bits, the high bit marking that another follows: 200 bytes
// give 0x81 0x48. With two groups at most, a body must stay below 16384 bytes.
inline Bytes Framed(uint8_t tag, const std::vector<Bytes>& parts) {
  const Bytes body = Join(parts);
  BitPacker packer;
  packer.Bits(8, tag);
  if (body.size() >= 128) packer.Flag(true).Bits(7, body.size() >> 7);
  return packer.Flag(false).Bits(7, body.size()).Raw(body).bytes();
}

/// Access unit starts, and time stamps of 33 bits.
inline Bytes SlConfig(uint32_t resolution) {
  return Framed(6, {BitPacker().Bits(16, 0x0084).Bits(32, resolution).Bits(32, 0).Bits(8, 33).Bits(40, 0).bytes()});
}

// The bits 101 mean a unit start, no decoding time and a composition time; this layout holds only
// under the configuration from `SlConfig`. 3 + 33 bits are padded to five bytes.
inline Bytes SlHeader(uint64_t composition_time) {
  return BitPacker().Bits(3, 0b101).Bits(33, composition_time).Align().bytes();
}

inline Bytes EsDescriptor(uint16_t id, uint8_t object_type, uint8_t stream_type, const Bytes& info = {},
                          uint32_t resolution = 1000) {
  const Bytes fixed = BitPacker().Bits(8, object_type).Bits(6, stream_type).Bits(2, 0).Raw(Bytes(11, 1)).bytes();
  // The decoder's own `info` nests inside the tag 4 part, whose size therefore covers it; empty
  // `info` leaves out tag 5 altogether.
  return Framed(3, {BitPacker().Bits(16, id).Bits(8, 0).bytes(),
                    Framed(4, {fixed, info.empty() ? Bytes{} : Framed(5, {info})}), SlConfig(resolution)});
}

inline Bytes Iod(const Bytes& streams) {
  return Descriptor(29, Join({Hex("10 01"), Framed(2, {Hex("FFCF 0102030405"), streams})}));
}

}  // namespace test
