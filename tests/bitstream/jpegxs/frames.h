// JPEG XS codestreams and frames, packed by hand.
#pragma once

#include "support/bytes.h"

namespace test {

struct XsCodestream {
  uint16_t height = 1080;
  /// B, then sx and sy, of each.
  Bytes components = Hex("0A11 0A21 0A21");
  // One four-bit pair per byte is not assumed here; the bytes go in raw, and only their number
  // reaches the segment length.
  Bytes weights = Hex("0401 0302");
  Bytes optional{};
  Bytes slices = Hex("FF20 0004 0000 C0FFEE");

  // Components must be whole byte pairs, as their count is size / 2. Both 16-bit lengths add 2
  // because each counts its own field.
  Bytes Pack() const {
    const Bytes tail = BitPacker()
                           .Raw(Hex("1500 2040 0780"))
                           .Bits(16, height)
                           .Raw(Hex("0000 0004"))
                           .Bits(8, components.size() / 2)
                           .Raw(Hex("04 08 14 84 91 52 96  FF13"))
                           .Bits(16, components.size() + 2)
                           .Raw(components)
                           .Raw(Hex("FF14"))
                           .Bits(16, weights.size() + 2)
                           .Raw(Join({weights, optional, slices, Hex("FF11")}))
                           .bytes();
    // The total can be written only once the tail is known. It counts itself too: 11 + 4 + 49 = 64
    // bytes with the defaults.
    const Bytes head = Hex("FF10  FF50 0003 81  FF12 001A");
    return BitPacker().Raw(head).Bits(32, head.size() + 4 + tail.size()).Raw(tail).bytes();
  }
};

/// 200 Mbit/s, BT.709 primaries, full range, identity matrix.
inline Bytes XsHeader(uint32_t frat = 0x01000019, uint16_t schar = 0x8090) {
  // Packs 30 bytes, the value of its own first field.
  return BitPacker()
      .Raw(Hex("0000001E 6A786573 000000C8"))
      .Bits(32, frat)
      .Bits(16, schar)
      .Raw(Hex("1500 2040 01 02 00 80 0A0B0C0D"))
      .bytes();
}

}  // namespace test
