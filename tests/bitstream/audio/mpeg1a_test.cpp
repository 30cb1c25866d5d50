/*
 * Walks Layer II frames of noise from ffmpeg to their end, writes silent ones, and checks which
 * header values are refused. The data functions choose their allocation table by the header, so a
 * header is read first and the same struct is handed on.
 */
#include "bitstream/audio/streams.h"
#include "bitstream/mpeg1a/audio_data.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using namespace test;

// An encoder spends nearly every bit on noise, so only the right allocation table leads to the frame's end.
TEST(Mpeg1Audio, WalksLayer2ToTheEndOfTheFrameAtEveryBitRate) {
  for (int rate : {32000, 44100, 48000}) {
    for (uint32_t kbits : {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(kbits) + " kbit/s");
      const ProbedAudio audio(Noise("a.mp2", rate, "stereo", "-c:a mp2 -b:a " + std::to_string(kbits) + "k"));
      for (const Bytes& frame : audio.frames) {
        BitstreamContext context = ReadContext(frame);
        mpeg1a_header h;
        ASSERT_EQ(mpeg1a_header_read(context, &h), kOk);
        ASSERT_EQ(std::tuple(h.FrameSize(), h.sampling_rate, h.channel_count, h.bit_rate),
                  std::tuple(frame.size(), audio.rate, audio.channels, 1000 * kbits));
        // The copy stands right behind the header, so the second read starts where the first did.
        BitstreamContext cut = context;
        ASSERT_EQ(mpeg1a_audio_data_read(context, &h), kOk);
        ASSERT_LT(BitsLeft(context), 96U);
        // One byte less than the first walk used must make the second one fail.
        cut.end = context.cursor - 1;
        ASSERT_EQ(mpeg1a_audio_data_read(cut, &h), kBadData);
      }
    }
  }
}

// The counts are allocation bits. At 192 kbit/s and 48 kHz in stereo, 11 subbands of 4 bits, 12 of
// 3 and 4 of 2 make 88 for a channel and 176 for both.
TEST(Mpeg1Audio, WritesSilenceWithTheTableOfItsRates) {
  const std::pair<const char*, size_t> cases[] = {
      {"fffca400", 176}, {"fffca000", 188}, {"fffc6400", 52}, {"fffc6800", 76}, {"fffc0400", 176}, {"fffca4c0", 0},
  };
  for (const auto& [hex, bits] : cases) {
    SCOPED_TRACE(hex);
    mpeg1a_header h;
    ASSERT_EQ(Read(mpeg1a_header_read, Hex(hex), &h), kOk);
    EXPECT_EQ(Emit(mpeg1a_header_OP_SIZE, mpeg1a_header_OP_WRITE, &h), Hex(hex));
    EXPECT_EQ(Emit(mpeg1a_layer2_data_size, mpeg1a_layer2_data_write, &h), Bytes((bits + 7) / 8));
    Bytes output(40);
    BitstreamContext context = WriteContext(output);
    EXPECT_EQ(mpeg1a_audio_data_write(context, &h), kOk);
    // These headers have protection_bit 0, so 16 bits of CRC come before the allocation.
    EXPECT_EQ(8 * output.size() - BitsLeft(context), 16 + bits);
    // Three bytes hold 24 bits, less than the smallest count here, 52. Only a case with nothing to
    // write still succeeds.
    context = WriteContext(std::span(output).first(3));
    EXPECT_EQ(mpeg1a_layer2_data_write(context, &h), bits ? kBadData : kOk);
  }
}

TEST(Mpeg1Audio, NamesTheValueThatItRefuses) {
  // The header ffe3 has ID 0 as well, but the sync word is checked first and ends the read.
  const std::pair<const char*, const char*> cases[] = {
      {"ffe3a400", "syncword(4094) == (0b111111111111)(4095)"},
      {"fff5a400", "h->ID(0) == 1(1)"},
      {"fff9a400", "h->Layer(0) != 0b00(0)"},
      {"fffdf400", "h->bitrate_index(15) <= 0b1110(14)"},
      {"fffdac00", "h->sampling_frequency(3) != 0b11(3)"},
      {"fffda402", "h->emphasis(2) != 0b10(2)"},
  };
  mpeg1a_header h;
  for (const auto& [hex, message] : cases) {
    const LogCapture log;
    EXPECT_EQ(Read(mpeg1a_header_read, Hex(hex), &h), kBadData);
    EXPECT_EQ(log.messages(), std::vector<std::string>{message});
  }
  ExpectShortWhenCut(mpeg1a_header_read, Hex("fffda400"), &h);
}

}  // namespace
}  // namespace bitstream
