/*
 * Encodes audio with ffmpeg or packs headers by hand, then compares what the ADTS parser,
 * descriptor and stream make of it with ffprobe's account or the original bytes. The encoded cases
 * cover ordinary layouts and 6.1, which has no three-bit channel code and so needs a
 * program_config_element. The packed cases, built by Frame, cover header limits and how detection
 * chains one frame to the next. A descriptor may be probed again after a failure, from the point
 * where the last probe ended.
 */
#include "spl/aac/specific_configs.h"
#include "spl/aac/stream.h"
#include "spl/aac/stream_descriptor.h"
#include "spl/support/codecs.h"

namespace SPL_AAC {
namespace {

using namespace test;

TEST(Adts, DescriptorAndFramesAgreeWithFfprobe) {
  for (const char* options :
       {"-ar 48000 -ac 2", "-ar 44100 -ac 6", "-ar 96000 -ac 8", "-ar 22050 -ac 1 -write_mpeg2 1"}) {
    SCOPED_TRACE(options);
    const std::string path = EncodeAudio("a.aac", std::string("-aac_coder fast ") + options);
    const Bytes bytes = ReadFile(path);
    AACStreamDescriptor descriptor;
    ASSERT_TRUE(Detect(descriptor, bytes, true));
    ExpectAudioOfFfprobe(descriptor.header, descriptor.header.channel_count, path);
    const std::vector<uint64_t> positions = PacketPositions(path);
    // The descriptor is expected to hold the seventh frame, and the bit rate below to span the
    // seven frames that end where the eighth begins.
    EXPECT_EQ(ToHex(descriptor.GetData()), ToHex(Bytes(&bytes[positions.at(6)], &bytes[positions.at(7)])));
    EXPECT_EQ(descriptor.GetBitRate(), positions[7] * 8 * SPL::kUnitsPerSecond / (7 * AudioFrameDuration(path)));
    ExpectFramesOfFfprobe<AACParser, AACParserConsumer, AACStream>(path);

    AACHdr header;
    ASSERT_TRUE(Parse(header, bytes));
    // Brings the coded fields in line with the rate and channel count before they are written
    // back.
    header.UpdateIndices();
    Bytes written(AACHdr::kSize);
    SPL::BitstreamWriter bits(written.data(), written.size());
    header.Write(bits);
    EXPECT_EQ(written, First(bytes, AACHdr::kSize));
  }
}

TEST(Adts, AProgramConfigElementInTheFrameGivesTheChannels) {
  const Bytes bytes = ReadFile(EncodeAudio("pce.aac", "-af aformat=cl=6.1 -aac_coder fast"));
  AACHdr header;
  ASSERT_TRUE(Parse(header, bytes));
  EXPECT_EQ(header.channel_count, 0);
  SPL::BitstreamReader bits(&bytes[header.GetHeaderSize()], header.aac_frame_length);
  // Reads the element id, where 5 means program_config_element, and leaves the reader at the
  // element's body, where the channel count is taken from.
  ASSERT_EQ(bits.ReadBits(3), 5u);
  EXPECT_EQ(AACGASpecificConfig::GetProgramConfigChannels(bits), 7);
}

// Seven channels are channelConfiguration 11 (ISO/IEC 14496-3, Table 1.19), which three bits cannot hold: ffmpeg's
// 6.1 header says 0, and leaves them to a program_config_element.
TEST(Adts, SevenChannelsAreConfigurationElevenAndWrittenAsZero) {
  const Bytes bytes = ReadFile(EncodeAudio("pce.aac", "-af aformat=cl=6.1 -aac_coder fast"));
  AACHdr header;
  ASSERT_TRUE(Parse(header, bytes));
  ASSERT_EQ(header.channel_configuration, 0u);
  header.channel_count = 7;
  header.UpdateIndices();
  EXPECT_EQ(header.channel_configuration, 11u);
  Bytes written(AACHdr::kSize);
  SPL::BitstreamWriter bits(written.data(), written.size());
  // Cut to three bits, 11 (binary 1011) would become 3 and claim three channels, so the writer has
  // to put 0.
  header.Write(bits);
  EXPECT_EQ(written, First(bytes, AACHdr::kSize));
}

// A header whose channel_configuration holds its channel count, as one made from a count may, writes ffmpeg's code.
TEST(Adts, EightChannelsHeldAsTheirCountAreWrittenAsSeven) {
  const Bytes bytes = ReadFile(EncodeAudio("a.aac", "-ac 8 -aac_coder fast"));
  AACHdr header;
  ASSERT_TRUE(Parse(header, bytes));
  ASSERT_EQ(std::tuple(header.channel_configuration, header.channel_count), std::tuple(7, 8));
  // UpdateIndices is not called after this, so Write itself must turn 8 into 7. The low three bits
  // of 8 would give 0.
  header.channel_configuration = header.channel_count;
  Bytes written(AACHdr::kSize);
  SPL::BitstreamWriter bits(written.data(), written.size());
  header.Write(bits);
  EXPECT_EQ(written, First(bytes, AACHdr::kSize));
}

// ffmpeg describes a layout without a channel_configuration of its own in the first frame only.
TEST(Adts, DetectionKeepsTheFrameThatDescribesTheChannels) {
  const std::string path = EncodeAudio("pce.aac", "-af aformat=cl=6.1 -aac_coder fast");
  const Bytes bytes = ReadFile(path);
  const std::vector<uint64_t> positions = PacketPositions(path);
  // The first three bits after the header are the id of the first element, and 5 is a
  // program_config_element.
  const auto begins_with_element = [&](uint64_t frame) {
    AACHdr header;
    return header.Parse(&bytes[frame], bytes.size() - frame) && bytes[frame + header.GetHeaderSize()] >> 5 == 5;
  };
  ASSERT_TRUE(begins_with_element(positions.at(0)));
  ASSERT_FALSE(begins_with_element(positions.at(1)));

  AACStreamDescriptor descriptor;
  ASSERT_TRUE(Detect(descriptor, bytes, true));
  // Here the first frame is kept, unlike the seventh for the ordinary layouts, since later frames
  // no longer tell the channels.
  EXPECT_EQ(ToHex(descriptor.GetData()), ToHex(Bytes(&bytes[positions[0]], &bytes[positions[1]])));
  const ByteSpan block = descriptor.GetData().subspan(descriptor.header.GetHeaderSize());
  SPL::BitstreamReader bits(block.data(), block.size());
  bits.SkipBits(3);
  EXPECT_EQ(AACGASpecificConfig::GetProgramConfigChannels(bits), ProbeStream(path).Number("channels"));
}

// Packs the 56 bits of a header without CRC and pads with payload up to length. Index 3 is 48 kHz,
// id 1 is MPEG-2, and the channel code is 2. The buffer never gets shorter than seven bytes, so
// Frame(6) is a whole header that states too small a length.
Bytes Frame(int length, int index = 3, int id = 0, bool crc = false, int extra_blocks = 0) {
  BitPacker bits;
  bits.Ones(12).Bits(3, id << 2).Flag(!crc).Bits(2, 1).Bits(4, index).Bits(4, 2).Bits(4, 0).Bits(13, length).Ones(11);
  return Padded(bits.Bits(2, extra_blocks).bytes(), std::max(length, 7));
}

TEST(Adts, HeaderLimits) {
  AACHdr header;
  ExpectNeedsAllOf(header, Frame(7));
  // A length below the header's own size, index 12 under the MPEG-2 id, and the reserved index 13.
  // Index 12 passes under id 0, as the next check shows.
  for (const Bytes& bad : {Frame(6), Frame(20, 12, 1), Frame(20, 13)}) EXPECT_FALSE(Parse(header, bad));
  ASSERT_TRUE(Parse(header, Frame(20, 12)));
  EXPECT_EQ(std::tuple(header.sample_rate, header.GetHeaderSize()), std::tuple(7350u, 7u));
  ASSERT_TRUE(Parse(header, Frame(20, 3, 0, true, 2)));
  // 7 bytes, 2 for the CRC and 2 for each of the two extra blocks make 13. A block of 1024 samples
  // at 48 kHz lasts 213,333 units of 100 ns.
  EXPECT_EQ(std::tuple(header.GetHeaderSize(), header.frame_duration), std::tuple(13u, 3 * 213'333));
}

TEST(Adts, DetectionNeedsTwoChainedFramesAndStoresOnlyWhatIsThere) {
  AACStreamDescriptor descriptor;
  EXPECT_FALSE(Detect(descriptor, Frame(100), true));
  // With false as the last argument, Detect returns true across the stray byte and still leaves
  // the descriptor invalid.
  EXPECT_TRUE(Detect(descriptor, Join({Frame(100), Bytes(1), Frame(100)}), false));
  EXPECT_FALSE(descriptor.IsValid());
  // The second frame states 5000 bytes but only 20 are present, and 20 is the size stored.
  ASSERT_TRUE(Detect(descriptor, Join({Frame(100), First(Frame(5000), 20)}), true));
  EXPECT_EQ(descriptor.GetDataSize(), 20u);
}

TEST(Adts, ABreakFailsOneProbeOnly) {
  // The chain breaks once by a stray byte after the first frame and once by a change from 44.1 to
  // 48 kHz.
  for (const Bytes& start : {Padded(Frame(100), 101), Frame(100, 4)}) {
    const Bytes bytes = Join({start, Repeat(Frame(100), 2)});
    AACStreamDescriptor descriptor;
    EXPECT_FALSE(Detect(descriptor, bytes, true));
    // The probe end points into bytes, so the second probe starts within the same buffer and finds
    // the two matching frames.
    EXPECT_TRUE(Detect(descriptor, Bytes(descriptor.GetProbeEnd(), bytes.data() + bytes.size()), true));
  }
}

}  // namespace
}  // namespace SPL_AAC
