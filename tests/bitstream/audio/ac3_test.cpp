/*
 * Compares the fields that the AC-3 header reader finds with what ffmpeg was told to write, and
 * checks that the writer gives the same bytes back. Start packs the common beginning of the
 * hand-made headers, to which the tests append the fields that each acmod calls for. Refused
 * headers are judged by the one message that they log.
 */
#include "bitstream/ac3/headers.h"
#include "bitstream/audio/streams.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using namespace test;

// The byte 0x41 is fscod 1 and frmsizecod 1, a frame of 140 bytes at 44.1 kHz. The three zero bits
// are bsmod.
BitPacker Start(int bsid, int acmod) {
  return BitPacker().Raw(Hex("0b77 1234 41")).Bits(5, bsid).Bits(3, 0).Bits(3, acmod);
}

TEST(Ac3, ReadsTheMetadataThatFfmpegWasGiven) {
  const ProbedAudio audio(
      Noise("a.ac3", 48000, "5.1(side)",
            "-dialnorm -17 -mixing_level 95 -room_type small -copyright 1 -center_mixlev 0.5 "
            "-dmix_mode loro -ltrt_cmixlev 1.414 -loro_surmixlev 0 -dsurex_mode on -ad_conv_type hdcd"));
  ac3_header h;
  ASSERT_EQ(Read(ac3_header_read, audio.frames.at(0), &h), kOk);
  EXPECT_EQ((std::vector<int>{h.bsid, h.dialnorm, h.mixlevel, h.roomtyp, h.copyrightb, h.cmixlev, h.dmixmod,
                              h.ltrtcmixlev, h.lorosurmixlev, h.dsurexmod, h.adconvtyp}),
            (std::vector{6, 17, 15, 2, 1, 2, 2, 0, 7, 2, 1}));
  const Bytes written = Emit(ac3_header_size, ac3_header_write, &h);
  // The header may end inside its last byte, which Emit fills up with zeros while the frame goes
  // on with audio, so that byte is not compared.
  EXPECT_TRUE(std::equal(written.begin(), written.end() - 1, audio.frames[0].begin()));
}

TEST(Ac3, RewritesDualMonoWithTimeCodesAndAdditionalInformation) {
  BitPacker p = Start(8, 0).Flag(true);
  for (int channel : {1, 2})
    p.Bits(5, channel).Flag(true).Bits(8, 40 + channel).Ones(9).Flag(true).Bits(5, 9).Bits(2, channel);
  // Ones(7) is a flag and a length field of 63, which stands for 64 bytes. The header takes 665
  // bits, 83 bytes and one bit, so even without its last byte it is short.
  const Bytes bytes =
      p.Bits(2, 1).Flag(true).Bits(14, 1111).Flag(true).Bits(14, 2222).Ones(7).Raw(Bytes(64, 0x5A)).bytes();
  ac3_header h;
  ASSERT_EQ(Read(ac3_header_read, bytes, &h), kOk);
  EXPECT_EQ((std::vector<uint32_t>{h.channel_count, h.frame_size, h.compr2, h.roomtyp2, h.timecod2, h.addbsi[63]}),
            (std::vector<uint32_t>{3, 140, 42, 2, 2222, 0x5A}));
  EXPECT_EQ(Emit(ac3_header_size, ac3_header_write, &h), bytes);
  ExpectShortWhenCut(ac3_header_read, bytes, &h);
}

TEST(Ac3, NamesTheValueThatItRefuses) {
  const std::pair<BitPacker, const char*> cases[] = {
      {BitPacker().Bits(16, 0x770B), "syncword(30475) == (((0x0B) << 8) | (0x77))(2935)"},
      {BitPacker().Raw(Hex("0b77 0000 c0")), "h->fscod(3) != 0b11(3)"},
      {BitPacker().Raw(Hex("0b77 0000 26")), "h->frmsizecod(38) <= 0b100101(37)"},
      {Start(16, 2), "h->bsid == 0b01000 || h->bsid == 6(0) == 1(1)"},
      {Start(8, 3).Ones(2), "h->cmixlev(3) != 0b11(3)"},
      {Start(8, 4).Ones(2), "h->surmixlev(3) != 0b11(3)"},
      {Start(8, 2).Ones(2), "h->dsurmod(3) != 0b11(3)"},
      {Start(8, 1).Bits(8, 1).Bits(8, 9), "h->langcod(9) == 0xff(255)"},
      {Start(8, 0).Bits(9, 0).Bits(8, 1).Ones(7), "h->roomtyp2(3) != 0b11(3)"},
  };
  for (const auto& [packed, message] : cases) {
    const LogCapture log;
    ac3_header h;
    EXPECT_EQ(Read(ac3_header_read, packed.bytes(), &h), kBadData);
    EXPECT_EQ(log.messages(), std::vector<std::string>{message});
  }
}

}  // namespace
}  // namespace bitstream
