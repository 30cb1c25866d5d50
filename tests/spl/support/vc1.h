// Hand-packed VC-1, which ffmpeg reads but does not write.
#pragma once

#include "support/bytes.h"

namespace test {

struct Vc1Sequence {
  int level = 3;
  int width = 720;
  int height = 576;
  bool pulldown = false;
  bool interlace = false;
  bool psf = false;
  int aspect_code = 2;
  int aspect_width = 0;  ///< With code 15.
  int aspect_height = 0;
  int rate_numerator = 2;  ///< FRAMERATENR; 0 for none, or -1 - FRAMERATEEXP.
  int rate_denominator = 1;
};

inline Bytes Vc1Unit(uint8_t code, BitPacker bits) { return Join({{0, 0, 1, code}, Escape(bits.Trailing().bytes())}); }

/// Its two leaky buckets are zeros that need escaping, ahead of a last one that does not.
inline Bytes Vc1SequenceHeader(const Vc1Sequence& s) {
  BitPacker bits;
  bits.Bits(2, 3).Bits(3, s.level).Bits(2, 1).Bits(9, 0).Bits(12, s.width / 2 - 1).Bits(12, s.height / 2 - 1);
  bits.Flag(s.pulldown).Flag(s.interlace).Bits(3, 1).Flag(s.psf);
  bits.Flag(true).Bits(14, s.width - 1).Bits(14, s.height - 1).Flag(true).Bits(4, s.aspect_code);
  if (s.aspect_code == 15) bits.Bits(8, s.aspect_width - 1).Bits(8, s.aspect_height - 1);
  bits.Flag(s.rate_numerator != 0);
  if (s.rate_numerator < 0) bits.Flag(true).Bits(16, -1 - s.rate_numerator);
  if (s.rate_numerator > 0) bits.Flag(false).Bits(8, s.rate_numerator).Bits(4, s.rate_denominator);
  bits.Flag(false).Flag(true).Bits(5, 2).Bits(8, 0).Bits(32, 0).Bits(32, 0x12345678);
  return Vc1Unit(0x0F, bits);
}

inline Bytes Vc1EntryPoint() {
  return Vc1Unit(0x0E,
                 BitPacker().Bits(13, 0x0840).Bits(16, 0xAABB).Flag(false).Flag(true).Bits(4, 0b1101).Flag(false));
}

inline Bytes Vc1Picture(BitPacker start) { return Vc1Unit(0x0D, start.Raw(Bytes(40, 0x55))); }

/// Two groups of an I and a P picture.
inline Bytes Vc1Stream(const Vc1Sequence& sequence = {}) {
  const Bytes group = Join({Vc1SequenceHeader(sequence), Vc1EntryPoint(), Vc1Picture(BitPacker().Bits(3, 0b110)),
                            Vc1Picture(BitPacker().Bits(1, 0))});
  return Join({group, group});
}

}  // namespace test
