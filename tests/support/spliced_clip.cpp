/*
 * Builds the cue first, then a multiplex that repeats one encoded picture under rising PTSs, with
 * the tables ahead of each frame and the cue sent once.
 */
#include "support/spliced_clip.h"

#include "support/tools.h"
#include "support/transport.h"

namespace test {

SplicedClip::SplicedClip(uint64_t first_pts, uint64_t pts_adjustment, ByteSpan descriptors) {
  constexpr uint16_t kPmtPid = 0x1000;
  const auto pts_of = [&](int frame) { return (first_pts + frame * kFrameTicks) % (uint64_t{1} << 33); };

  BitPacker body;
  body.Raw(Hex("00")).Bits(7, 0).Bits(33, pts_adjustment).Raw(Hex("00 FFF005 06"));
  // The subtraction may wrap below zero; Bits keeps the low 33 bits, which is the wanted value
  // modulo 2^33.
  body.Ones(7).Bits(33, pts_of(kSpliceFrame) - pts_adjustment).Sized(16, descriptors);
  // The section length also counts the four bytes of the CRC.
  cue = WithCrc(BitPacker().Raw(Hex("FC")).Bits(4, 3).Bits(12, body.bytes().size() + 4).Raw(body.bytes()).bytes());

  const Bytes picture = ReadFile(Ffmpeg("picture.m2v", "-f lavfi -i testsrc2=s=352x288:r=25 -frames:v 1 -q:v 4"));
  const Bytes pmt = Pmt(1, kVideoPid, {{0x02, kVideoPid}, {0x86, kCuePid}}, 0, Descriptor(0x05, Ascii("CUEI")));
  Multiplex multiplex;
  for (int frame = 0; frame < kFrames; ++frame) {
    multiplex.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, pmt);
    multiplex.AddPes(kVideoPid, Pes(0xE0, picture, pts_of(frame)), pts_of(frame) * 300);
    // 20 frames of 3600 ticks are 0.8 s of warning.
    if (frame == kSpliceFrame - 20) multiplex.AddSection(kCuePid, cue);
  }
  stream = multiplex.bytes();
}

}  // namespace test
