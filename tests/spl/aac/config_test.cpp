/*
 * Parses AudioSpecificConfig data, checks the decoded fields and expects ToBytes to give back the
 * same bits. The input comes from files that ffmpeg writes and from cases packed by hand on top of
 * Start. Configurations are reused between cases, so each parse must also replace what the one
 * before it left.
 */
#include "spl/aac/audio_specific_config.h"
#include "spl/support/codecs.h"

namespace SPL_AAC {
namespace {

using namespace test;

TEST(AudioSpecificConfig, ReadsAndRewritesWhatFfmpegWrites) {
  for (const char* options : {"-ar 44100 -ac 2", "-ar 8000 -ac 8", "-af aformat=cl=6.1", "-af aformat=cl=quad"}) {
    const std::string path = EncodeAudio("config.m4a", std::string("-t 0.1 ") + options);
    // In each row of the dump, columns 11 to 50 are the hex digits, between the offset and the
    // text.
    const Bytes bytes =
        Hex(Shell("ffprobe -v error -show_streams -show_data " + Quote(path) + " | grep '^0000' | cut -c11-50"));
    AACAudioSpecificConfig config;
    ASSERT_TRUE(Parse(config, bytes)) << options;
    EXPECT_EQ(config.samplingFrequency, ProbeStream(path).Number("sample_rate"));
    EXPECT_EQ(config.channel_count, ProbeStream(path).Number("channels"));
    EXPECT_EQ(ToHex(config.ToBytes()), ToHex(bytes));
  }
}

// The 13 bits common to the cases: object type, rate index (6 is 24 kHz) and channel code.
BitPacker Start(int type, int index = 6, int channels = 2) {
  return BitPacker().Bits(5, type).Bits(4, index).Bits(4, channels);
}

TEST(AudioSpecificConfig, KeepsExtensionsAndEscapes) {
  // An extension_rate of 0 and a ps of -1 stand for not signalled. Types 5 and 29 announce an
  // extension and are followed by the core type, hence 2 is expected. Type 31 is an escape: 32 +
  // 10 gives 42. Rate index 15 is one too, with the rate itself in the next 24 bits.
  const struct {
    BitPacker bits;
    int type;
    uint32_t rate, extension_rate;
    int ps;
  } kCases[] = {
      {Start(5).Bits(4, 3).Bits(5, 2).Bits(3, 0), 2, 24000, 48000, -1},
      {Start(29, 6, 1).Bits(4, 15).Bits(24, 50000).Bits(5, 2).Bits(3, 0), 2, 24000, 50000, 1},
      {Start(2).Bits(3, 0).Bits(11, 0x2B7).Bits(5, 5).Flag(true).Bits(4, 3).Bits(11, 0x548).Flag(true), 2, 24000, 48000,
       1},
      {BitPacker().Bits(5, 31).Bits(6, 10).Bits(4, 15).Bits(24, 37800).Bits(4, 2), 42, 37800, 0, -1},
      // epConfig 0 in two bits, or the sync extension behind it is missed.
      {Start(17).Bits(7, 0b001'101'0).Bits(2, 0).Bits(11, 0x2B7).Bits(5, 5).Flag(true).Bits(4, 3), 17, 24000, 48000,
       -1},
      {Start(22).Bits(2, 1).Bits(14, 999).Flag(true).Bits(17, 0x12344).Bits(3, 0b111), 22, 24000, 0, -1},
  };
  AACAudioSpecificConfig config;
  for (const auto& c : kCases) {
    ASSERT_TRUE(Parse(config, c.bits.bytes())) << &c - kCases;
    EXPECT_EQ(std::tuple(config.audioObjectType, config.samplingFrequency, config.extensionSamplingFrequency,
                         config.psPresentFlag),
              std::tuple(c.type, c.rate, c.extension_rate, c.ps));
    // The first and third cases decode to the same type and rates but signal the extension in
    // front and behind, so the config must remember which form it read.
    EXPECT_EQ(ToHex(config.ToBytes()), ToHex(c.bits.bytes()));
  }
}

TEST(AudioSpecificConfig, CountsAndKeepsEachChannelConfiguration) {
  // ISO/IEC 14496-3, table 1.19.
  const std::pair<int, int> kCounts[] = {{1, 1}, {2, 2}, {6, 6}, {7, 8}, {11, 7}, {12, 8}, {13, 24}, {14, 8}};
  AACAudioSpecificConfig config;
  for (const auto& [code, channels] : kCounts) {
    const Bytes bytes = Start(2, 3, code).Bits(3, 0).bytes();
    ASSERT_TRUE(Parse(config, bytes)) << code;
    EXPECT_EQ(config.channel_count, channels) << code;
    // Codes 7, 12 and 14 all mean eight channels, so the code has to be kept as read and not
    // derived from the count.
    EXPECT_EQ(ToHex(config.ToBytes()), ToHex(bytes));
  }
  // Set by its count alone, as for a stream whose container gives it.
  for (const auto& [channels, code] : {std::pair{7, 11}, {8, 7}, {24, 13}}) {
    // Clears the code left by the last parse, so that ToBytes must choose one from the count; for
    // eight channels that is 7.
    config = {};
    config.channel_count = channels;
    EXPECT_EQ(ToHex(config.ToBytes()), ToHex(Start(2, 3, code).Bits(3, 0).bytes()));
  }
}

TEST(AudioSpecificConfig, RefusesReservedRatesAndMissingChannels) {
  AACAudioSpecificConfig config;
  // 0x1190 is type 2, index 3 (48 kHz) and two channels, which is what a default config writes.
  EXPECT_EQ(config.ToBytes(), Hex("1190"));
  ExpectNeedsAllOf(config, Hex("1190"));
  // In order: a reserved rate index, a reserved extension index, a program config without
  // channels, a core coder flag without the delay that must follow, and a reserved index in the
  // trailing extension.
  for (const BitPacker& bad :
       {Start(2, 13), Start(5).Bits(4, 14).Bits(8, 0x10), Start(2, 3, 0).Bits(64, 0), Start(2).Bits(3, 0b010),
        Start(2).Bits(3, 0).Bits(11, 0x2B7).Bits(5, 5).Flag(true).Bits(4, 13)}) {
    EXPECT_FALSE(Parse(config, bad.bytes())) << ToHex(bad.bytes());
    EXPECT_FALSE(config.IsValid());
  }
}

}  // namespace
}  // namespace SPL_AAC
