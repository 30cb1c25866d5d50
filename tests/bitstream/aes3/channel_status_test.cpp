/*
 * Reads AES3 channel status blocks into the professional and the consumer form, then checks the
 * fields, the values derived from them, the text and the bytes written back. Professional builds a
 * valid 24-byte block from {byte, value} pairs, with its first bit set and a matching CRCC. The
 * first bit of a byte is held as its most significant one, so 0x80 of byte 0 tells the two forms
 * apart. The bytes in use set the implementation level, which decides whether the CRCC counts and
 * how many fields the text shows. Derived values carry over between reads into one status object.
 */
#include "bitstream/aes3/channel_status.h"

#include <gtest/gtest.h>

#include "bitstream/common/render.h"
#include "st302_units.h"
#include "support/log_capture.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;

// The context is new for each call, so a second read into the same status starts at the first bit
// again; only the status carries anything over.
Result ReadBlock(AES3Professional& status, const Block& block) {
  BitstreamContext context = ReadContext(block);
  return status.Read(context);
}

TEST(Aes3ChannelStatus, CrccIsThatOfTheWorkedExample) {
  // AES3 writes each byte with its first bit, bit 0, as the least significant one; a block holds them reversed.
  const uint8_t written[] = {0x3D, 0x02, 0x00, 0x00, 0x02};
  Block block{};
  // 0x3D (00111101) becomes 0xBC (10111100), whose bits 1, 0, 111, 1 and 00 are the fields of byte
  // 0: the use of the block and the four checked first below.
  for (size_t i = 0; i < std::size(written); ++i) block[i] = kReversedBitOrder[written[i]];
  EXPECT_EQ(kReversedBitOrder[crc8_aes3(block)], 0x9B);

  // The code does not cover byte 23 itself: it was computed with 0 there and still matches once it
  // is stored.
  block[23] = kReversedBitOrder[0x9B];
  AES3Professional status;
  ASSERT_EQ(ReadBlock(status, block), kOk);
  EXPECT_TRUE(status.decoded);
  EXPECT_EQ(status.implementation_level, kAes3Enhanced);
  EXPECT_EQ(status.linear_PCM_identification, 0);
  EXPECT_EQ(status.encoded_audio_signal_pre_emphasis, 0b111);
  EXPECT_EQ(status.lock_indication, 1);
  EXPECT_EQ(status.sampling_frequency, 0);
  EXPECT_EQ(status.channel_mode, 0b0100);
  EXPECT_EQ(status.digital_audio_reference_signal, 0b01);
  EXPECT_EQ(status.derived_channels, 2u);
  // sampling_frequency 0 gives no rate, and this status has none from an earlier block.
  EXPECT_EQ(status.derived_sample_rate, 0u);

  const LogCapture log;
  // One flipped bit in byte 21 makes the computed code 149, while the stored one is still 217,
  // which is 0x9B reversed. Read must also take back the decoded flag that the good block set.
  block[21] ^= 1;
  EXPECT_EQ(ReadBlock(status, block), kBadData);
  EXPECT_FALSE(status.decoded);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"CRCC(217) == crc8_aes3(data)(149)"}));
}

TEST(Aes3ChannelStatus, DerivesRateChannelsAndWordLength) {
  // In byte 2 the use of the auxiliary bits is shifted by 5 and the word length code by 2. The use
  // sets the range and the code picks within it: use 1 with code 5 gives 24 bits, use 0 with code
  // 4 gives 16, use 2 with code 1 gives 19. In byte 4 the enhanced rate code is shifted by 1.
  const struct {
    Block block;
    AES3ImplementationLevel level;
    // In Hz, 0 where the block gives none. Channel mode 0x70 in byte 1 doubles the rate of byte 0,
    // 48000 to 96000, unless byte 4 gives an enhanced rate.
    uint32_t rate;
    // 0 where the mode tells no count, as with 0xF0, or where bytes 0 to 5 are marked unreliable.
    uint32_t channels;
    // In bits, 0 for a use or a code without a meaning, such as use 3 or code 6.
    uint32_t word_length;
  } cases[] = {
      // Only the first bit: no CRCC is needed.
      {{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A}, kAes3Minimum, 48000, 2, 0},
      {Professional({{0, 0x81}}), kAes3Standard, 48000, 2, 0},
      {Professional({{0, 0x82}, {1, 0x20}}), kAes3Standard, 44100, 1, 0},
      {Professional({{0, 0x83}, {1, 0x40}, {2, 1 << 5 | 5 << 2}}), kAes3Standard, 32000, 2, 24},
      // Single channel at twice the rate, again: the rate doubles once.
      {Professional({{0, 0x81}, {1, 0x70}}), kAes3Standard, 96000, 1, 0},
      {Professional({{0, 0x81}, {1, 0x70}}), kAes3Standard, 96000, 1, 0},
      {Professional({{1, 0x90}, {2, 0 << 5 | 4 << 2}}), kAes3Standard, 0, 1, 16},
      {Professional({{1, 0xF0}, {2, 2 << 5 | 1 << 2}}), kAes3Standard, 0, 0, 19},
      {Professional({{0, 0x81}, {2, 3 << 5 | 5 << 2}}), kAes3Standard, 48000, 2, 0},
      {Professional({{0, 0x81}, {2, 1 << 5 | 6 << 2}}), kAes3Standard, 48000, 2, 0},
      // The enhanced rates replace the basic one and its doubling.
      {Professional({{0, 0x81}, {4, 4 << 1}}), kAes3Enhanced, 96000, 2, 0},
      {Professional({{0, 0x81}, {1, 0x70}, {4, 8 << 1}}), kAes3Enhanced, 24000, 1, 0},
      {Professional({{4, 12 << 1}}), kAes3Enhanced, 192000, 2, 0},
      {Professional({{4, 13 << 1}}), kAes3Enhanced, 176400, 2, 0},
      {Professional({{4, 5 << 1}}), kAes3Enhanced, 88200, 2, 0},
      {Professional({{4, 9 << 1}}), kAes3Enhanced, 22050, 2, 0},
      {Professional({{0, 0x82}, {4, 3 << 1}}), kAes3Enhanced, 44100, 2, 0},
      {Professional({{0, 0x81}, {3, 0x80}}), kAes3Enhanced, 48000, 2, 0},
      // Bytes 0 to 5 are marked unreliable.
      {Professional({{0, 0x81}, {1, 0x20}, {4, 4 << 1}, {22, 0x08}}), kAes3Enhanced, 0, 0, 0},
      {Professional({{0, 0x81}, {22, 0x04}}), kAes3Enhanced, 48000, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToHex(c.block));
    // A new status for each case: one that had read the case before would show its values where 0
    // is expected.
    AES3Professional status;
    ASSERT_EQ(ReadBlock(status, c.block), kOk);
    EXPECT_TRUE(status.decoded);
    EXPECT_EQ(status.implementation_level, c.level);
    EXPECT_EQ(status.derived_sample_rate, c.rate);
    EXPECT_EQ(status.derived_channels, c.channels);
    EXPECT_EQ(status.derived_word_length, c.word_length);
  }
}

TEST(Aes3ChannelStatus, KeepsWhatAnEarlierBlockGaveWhereABlockDoesNotSay) {
  AES3Professional status;
  ASSERT_EQ(ReadBlock(status, Professional({{0, 0x83}, {1, 0x40}, {2, 1 << 5 | 5 << 2}})), kOk);
  const auto derived = [&] {
    return std::tuple(status.derived_sample_rate, status.derived_channels, status.derived_word_length);
  };
  ASSERT_EQ(derived(), std::tuple(32000, 2, 24));
  // No rate, a reserved channel mode and a reserved use of the auxiliary bits.
  ASSERT_EQ(ReadBlock(status, Professional({{1, 0xF0}, {2, 3 << 5 | 1 << 2}})), kOk);
  EXPECT_EQ(derived(), std::tuple(32000, 2, 24));
  // One channel at twice a rate that this block does not give: the rate kept is not doubled again.
  for (int i = 0; i < 2; ++i) {
    // Read twice, because doubling the kept rate would give 64000 the first time and 128000 the
    // second.
    ASSERT_EQ(ReadBlock(status, Professional({{1, 0x70}, {2, 4 << 2}})), kOk);
    EXPECT_EQ(derived(), std::tuple(32000, 1, 16));
  }
  // This block does say 44.1 kHz, but 0x08 in byte 22 marks bytes 0 to 5 as unreliable, so the
  // earlier values stay.
  ASSERT_EQ(ReadBlock(status, Professional({{0, 0x82}, {1, 0x20}, {22, 0x08}})), kOk);
  EXPECT_EQ(derived(), std::tuple(32000, 1, 16));
}

TEST(Aes3ChannelStatus, WritesAndPrintsWhatItReads) {
  // The values mix set and clear bits, so that a field read at the wrong place shows. Byte 3,
  // 0xB2, is 1 011 0010: multichannel mode, its number and the channel number. Byte 4, 0xC9, is 11
  // 0 0100 1, with the enhanced rate in the four bits and the scaling flag last.
  const Block block = Professional({{0, 0xA5},
                                    {1, 0x13},
                                    {2, 0x35},
                                    {3, 0xB2},
                                    {4, 0xC9},
                                    {6, 'S'},
                                    {7, 'T'},
                                    {8, 'U'},
                                    {9, '1'},
                                    {10, 'M'},
                                    {11, 'C'},
                                    {12, 'R'},
                                    {13, '2'},
                                    {14, 0x01},
                                    {17, 0x02},
                                    {18, 0xFF},
                                    {21, 0x10},
                                    {22, 0xF0}});
  AES3Professional status;
  ASSERT_EQ(ReadBlock(status, block), kOk);
  EXPECT_EQ(status.multichannel_mode, 1);
  EXPECT_EQ(status.multichannel_mode_number, 0b011);
  EXPECT_EQ(status.channel_number_defined, 0b0010);
  EXPECT_EQ(status.sampling_frequency_enhanced, 0b0100);
  EXPECT_EQ(status.sampling_frequency_scaling_flag, 1);
  // The addresses have their most significant byte first: bytes 14 to 17 are 01 00 00 02.
  EXPECT_EQ(status.local_sample_address_code, 0x01000002u);
  EXPECT_EQ(status.time_of_day_sample_address_code, 0xFF000010u);

  std::vector<uint8_t> written;
  ASSERT_EQ(AppendBytes(status, written), kOk);
  EXPECT_EQ(ToHex(written), ToHex(block));

  const std::string text = to_string(&status, VisitMode::kText);
  // Array elements are printed under the literal index n. 0x53 is the 'S' of byte 6, and 0x32
  // below is the '2' of byte 13.
  EXPECT_NE(text.find("alphanumeric_channel_origin_data[n] = 0x53 (83)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("alphanumeric_channel_destination_data[n] = 0x32 (50)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("CRCC = 0x"), std::string::npos) << text;
  AES3Professional copy;
  // The JSON must carry the reserved bits as well, since the bytes written from the copy are
  // compared with the whole block.
  ASSERT_EQ(from_string(copy, to_string(&status, VisitMode::kJsonWrite).c_str()), kOk);
  // AppendBytes adds to the vector, so without this the second block would follow the first.
  written.clear();
  ASSERT_EQ(AppendBytes(copy, written), kOk);
  EXPECT_EQ(ToHex(written), ToHex(block));
}

TEST(Aes3ChannelStatus, EachFormRefusesTheOther) {
  const LogCapture log;
  AES3Professional professional;
  // The first bit of an all-zero block is 0, which means consumer use.
  EXPECT_EQ(ReadBlock(professional, Block{}), kBadData);
  EXPECT_FALSE(professional.decoded);

  // Consumer: copyright, mode 2, channel_status_mode 3, category 0x12, source 3, channel 4, 48 kHz (2), clock 1,
  // word length 0xB, original rate 5.
  const Bytes consumer =
      BitPacker().Bits(3, 0b001).Bits(3, 2).Bits(2, 3).Bits(8, 0x12).Bits(8, 0x34).Bits(8, 0x21).Bits(8, 0xB5).bytes();
  AES3Consumer status;
  BitstreamContext context = ReadContext(consumer);
  ASSERT_EQ(status.Read(context), kOk);
  EXPECT_EQ(status.copyright, 1);
  EXPECT_EQ(status.linear_pcm_audio_mode, 2);
  EXPECT_EQ(status.category_code, 0x12);
  EXPECT_EQ(status.channel_number, 4);
  EXPECT_EQ(status.original_sampling_frequency, 5);
  std::vector<uint8_t> written;
  ASSERT_EQ(AppendBytes(status, written), kOk);
  // The first byte was read as 001 010 11, or 0x2B; with its last two bits cleared it is 0x28. The
  // other four bytes come back unchanged.
  EXPECT_EQ(ToHex(written), ToHex(Hex("28 12 34 21 B5")));  // channel_status_mode written as 0

  const Block professional_block = Professional({});
  context = ReadContext(professional_block);
  EXPECT_EQ(status.Read(context), kBadData);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"use_of_channel_status_block(0) == 1(1)",
                                                      "use_of_channel_status_block(1) == 0(0)"}));
}

TEST(Aes3ChannelStatus, TextShowsTheBlockBothWaysAndTheFieldsOfItsLevel) {
  AES3Professional status;
  ASSERT_EQ(ReadBlock(status, Block{0x80}), kOk);
  // The prefix goes before the second and later lines, not the first. At the minimum level no
  // fields follow the two byte dumps.
  EXPECT_EQ(status.ToText("> "),
            "80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 (normal)\n"
            "> 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 (reverse)\n");

  // 0x34 is 001 101 00, use 1 and word length code 5, and reads 0x2C reversed; 0x81 is the same
  // both ways.
  ASSERT_EQ(ReadBlock(status, Professional({{0, 0x81}, {2, 0x34}})), kOk);
  const std::vector<std::string> lines = Split(status.ToText("> "), '\n');
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0].substr(0, 9), "81 00 34 ");
  EXPECT_EQ(lines[1].substr(0, 11), "> 81 00 2C ");
  EXPECT_EQ(lines[6], "> sampling_frequency 1");
  EXPECT_EQ(lines[10], "> audio_sample_word_length 5");

  // A bit set in byte 22 is enough for the enhanced level, so the text grows from 12 lines to 29.
  ASSERT_EQ(ReadBlock(status, Professional({{0, 0x81}, {22, 0x01}})), kOk);
  EXPECT_EQ(Split(status.ToText(""), '\n').size(), 29u);

  EXPECT_STREQ(AES3ImplementationLevelName(kAes3Standard), "Standard");
  // 3 is no level; the answer is an empty string and not a null pointer.
  EXPECT_STREQ(AES3ImplementationLevelName(3), "");
}

}  // namespace
}  // namespace test
