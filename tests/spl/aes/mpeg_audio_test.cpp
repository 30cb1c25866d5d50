#include "spl/aes/stream.h"
#include "spl/aes/stream_descriptor.h"
#include "spl/support/codecs.h"

namespace SPL_AES {
namespace {

using namespace test;

TEST(MpegAudio, DescriptorAndFramesAgreeWithFfprobe) {
  const std::string mp3 = "-c:a libmp3lame -write_xing 0 -id3v2_version 0 -f mp3 ";
  for (const std::string& options :
       {std::string("-ar 48000 -ac 2 -b:a 384k -f mp2"), std::string("-ar 22050 -b:a 56k -f mp2"),
        mp3 + "-ar 44100 -ac 2 -b:a 128k", mp3 + "-ar 24000 -b:a 144k", mp3 + "-ar 11025 -b:a 24k"}) {
    SCOPED_TRACE(options);
    const std::string path = EncodeAudio("a.mpa", options);
    AESStreamDescriptor descriptor;
    ASSERT_TRUE(Detect(descriptor, ReadFile(path), true));
    ExpectAudioOfFfprobe(descriptor.header, descriptor.header.GetChannelCount(), path);
    EXPECT_EQ(descriptor.header.bit_rate, ProbeStream(path).Number("bit_rate"));
    ExpectFramesOfFfprobe<AESParser, AESParserConsumer, AESStream>(path);
  }
}

// The lengths are those of a second opinion: ffprobe cuts a stream of these frames.
TEST(MpegAudio, EveryBitRateOfEveryLayerHasFfprobesFrameLength) {
  for (int version_and_layer : {0xFF, 0xFD, 0xFB, 0xF7, 0xF5, 0xF3}) {
    Bytes bytes;
    for (int index = 1; index < 15; ++index) {
      Bytes frame = {0xFF, static_cast<uint8_t>(version_and_layer), static_cast<uint8_t>(index << 4 | (index & 2)),
                     0xC0};
      AESHdr header;
      ASSERT_TRUE(Parse(header, frame));
      frame.resize(header.frame_length);
      Append(bytes, frame);
    }
    std::vector<uint64_t> positions;
    ForEachEvent<AESParser, AESParserConsumer, AESStream>(
        bytes, 184, [&](SPL::BaseEvent& event, auto) { positions.push_back(event.GetPosition()); });
    EXPECT_EQ(positions, PacketPositions(Store("rates.mp3", bytes))) << version_and_layer;
  }
}

TEST(MpegAudio, RefusesReservedValuesAndKeepsTheFlags) {
  AESHdr header;
  for (const char* bad : {"FFEB9000", "FFF99000", "FFFB0000", "FFFBF000", "FFFB9C00", "FFDB9000"})
    EXPECT_FALSE(Parse(header, Hex(bad))) << bad;
  ExpectNeedsAllOf(header, Hex("FFFB9000"));
  ASSERT_TRUE(Parse(header, Hex("FFFA9168")));
  EXPECT_EQ(std::tuple(header.protection_bit, header.private_bit, header.mode, header.mode_extension, header.copyright,
                       header.original_home),
            std::tuple(0, 1, Mode::kJointStereo, 2, 1, 0));
}

const Bytes k32kHz = Padded(Hex("FFFF1800"), 48);
const Bytes k48kHz = Padded(Hex("FFFF1400"), 32);

/// `count` frames, with `size` bytes cut out of every third but the last from `offset` in it on, as a lost packet cuts
/// them.
Bytes CutEveryThird(const Bytes& frame, int count, size_t offset, size_t size) {
  Bytes bytes = Repeat(frame, count);
  for (int cut = (count - 2) / 3 * 3; cut >= 0; cut -= 3) {
    const auto from = bytes.begin() + static_cast<ptrdiff_t>(cut * frame.size() + offset);
    bytes.erase(from, from + static_cast<ptrdiff_t>(size));
  }
  return bytes;
}

TEST(MpegAudio, DetectionNeedsNineFramesOfOneFormat) {
  const Bytes gapped = Repeat(Padded(k32kHz, 50), 9);
  // Its data hold a header of another format, which a gap in front of it may make look like the next frame.
  const Bytes hiding = Join({Hex("FFFF1800"), Bytes(20, 0), Padded(Hex("FFFF1400"), 24)});
  ASSERT_EQ(hiding.size(), k32kHz.size());
  const struct {
    Bytes bytes;
    bool strict, lenient;
  } kCases[] = {{Repeat(k32kHz, 8), false, false},
                {Repeat(k32kHz, 9), true, true},
                {gapped, false, true},
                {Join({Ascii("ID3"), gapped}), true, true},
                {Join({Repeat(k48kHz, 8), Repeat(k32kHz, 8)}), false, false},
                {Join({Repeat(k32kHz, 4), Padded(Hex("FFFFF0"), 48), Repeat(k32kHz, 5)}), false, true},
                {CutEveryThird(hiding, 16, 28, 20), false, true},
                {CutEveryThird(hiding, 16, 40, 20), false, true},
                {CutEveryThird(hiding, 8, 28, 20), false, false}};
  for (const auto& c : kCases) {
    AESStreamDescriptor descriptor;
    EXPECT_EQ(Detect(descriptor, c.bytes, true), c.strict) << &c - kCases;
    EXPECT_EQ(Detect(descriptor, c.bytes, false), c.lenient) << &c - kCases;
    if (c.lenient) {
      EXPECT_EQ(descriptor.header.sample_rate, 32'000u) << &c - kCases;
    }
  }
}

// At the end of the input fewer frames do, if those from one of them on adjoin: a bit error or a lost packet before
// them spoils one frame, not those that follow it.
TEST(MpegAudio, DetectionAtTheEndTakesTheFramesBehindTheLastBreak) {
  const Bytes cut(k32kHz.begin(), k32kHz.begin() + 20);
  const struct {
    Bytes bytes;
    bool detected;
  } kCases[] = {{Repeat(k32kHz, 3), true},
                {Join({cut, Repeat(k32kHz, 2)}), true},
                {Join({k32kHz, cut, Repeat(k32kHz, 2)}), true},
                {Join({Repeat(k32kHz, 2), Hex("FFFFF0"), Bytes(40, 0), k32kHz}), true},
                {Join({Repeat(k32kHz, 3), Bytes(10, 0)}), false},
                {Join({Repeat(k32kHz, 3), cut}), true},
                {Join({Repeat(k32kHz, 3), Hex("FFFFF0"), Bytes(10, 0)}), false},
                {cut, false}};
  for (const auto& c : kCases) {
    AESStreamDescriptor descriptor;
    EXPECT_EQ(Detect(descriptor, c.bytes, false, true), c.detected) << &c - kCases;
    EXPECT_FALSE(Detect(descriptor, c.bytes, false, false)) << &c - kCases;
  }
}

// A bit error in the first frame that a probe reads may leave its length as it was but give it another rate or
// channel count; the frames that follow it describe the stream.
TEST(MpegAudio, DetectionDescribesTheStreamByTheFramesBehindADamagedFirstOne) {
  const struct {
    const char* name;
    const char* options;
    size_t byte;
    uint8_t bits;
  } kCases[] = {
      {"ID bit", "-ar 48000 -ac 1 -b:a 64k", 1, 0x08},
      {"ID bit at 44.1 kHz", "-ar 44100 -ac 2 -b:a 192k", 1, 0x08},
      {"single channel read as dual channel", "-ar 48000 -ac 1 -b:a 64k", 3, 0x40},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = EncodeAudio("a.mp2", std::string(c.options) + " -c:a mp2 -f mp2");
    Bytes bytes = ReadFile(path);
    AESHdr first;
    ASSERT_TRUE(Parse(first, bytes));
    bytes[c.byte] ^= c.bits;
    AESHdr damaged;
    ASSERT_TRUE(Parse(damaged, bytes));
    ASSERT_EQ(damaged.frame_length, first.frame_length);
    AESStreamDescriptor descriptor;
    ASSERT_TRUE(Detect(descriptor, bytes, true));
    ExpectAudioOfFfprobe(descriptor.header, descriptor.header.GetChannelCount(), path);
  }
}

TEST(MpegAudio, DetectionOutlastsAnyNumberOfFormatChanges) {
  const Bytes bytes = Join({Repeat(Join({k32kHz, k48kHz}), 50'000), Repeat(k32kHz, 9)});
  AESStreamDescriptor descriptor;
  ASSERT_TRUE(Detect(descriptor, bytes, true));
  EXPECT_EQ(descriptor.header.sample_rate, 32000u);
  EXPECT_EQ(descriptor.GetProbeEnd(), &bytes[50'000 * 80]);
}

// Bytes that creep into a frame, such as those of a damaged adaptation field, put a sync word that does not parse where
// the last frame's length points, and in each later frame at the same place.
TEST(MpegAudio, LenientDetectionFindsTheFramesBehindARecurringFalseSync) {
  const Bytes frame = Join({Hex("FFFF1800"), Bytes(16, 0), Hex("FFFCFFFC"), Bytes(24, 0)});
  ASSERT_EQ(frame.size(), k32kHz.size());
  const Bytes crept =
      Join({Bytes(frame.begin(), frame.begin() + 10), Bytes(30, 0), Bytes(frame.begin() + 10, frame.end())});
  const Bytes bytes = Join({Repeat(frame, 4), crept, Repeat(frame, 12)});
  AESStreamDescriptor descriptor;
  EXPECT_TRUE(Detect(descriptor, bytes, false));
  EXPECT_FALSE(Detect(descriptor, bytes, true));
}

}  // namespace
}  // namespace SPL_AES
