/*
 * Checks the detection, parsing and framing of AC-3 and E-AC-3 against what ffprobe reports and
 * against short headers written by hand. Swapped turns a big-endian stream into its little-endian
 * twin, so that both byte orders run on the same data. The detection tests pass true for strict
 * and false for lenient detection and keep one descriptor over several calls, so a result must not
 * hang on what an earlier call left behind.
 */
#include "spl/ac3/stream.h"
#include "spl/ac3/stream_descriptor.h"
#include "spl/support/codecs.h"

namespace SPL_AC3 {
namespace {

using namespace test;

Bytes Swapped(Bytes bytes) {
  // The condition i + 1 < size leaves an odd last byte in place and skips an empty input. 0B 77
  // becomes 77 0B.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

TEST(Ac3, DescriptorAndFramesAgreeWithFfprobeInBothByteOrders) {
  AC3StreamDescriptor descriptor;  // Reused, so that nothing of E-AC-3 may linger.
  // The highest rate leaves room for fewer than six blocks in a frame.
  for (const char* options : {"-ac 6 -f eac3", "-ar 48000 -ac 6 -b:a 448k -f ac3", "-ac 2 -b:a 3000k -f eac3",
                              "-ar 44100 -ac 2 -b:a 192k -f ac3", "-ar 32000 -ac 1 -b:a 40k -f ac3",
                              "-ac 3 -b:a 640k -f ac3", "-af aformat=cl=quad -f ac3"}) {
    SCOPED_TRACE(options);
    const std::string path = EncodeAudio("a.ac3", options);
    const Record stream = ProbeStream(path);
    for (bool big_endian : {true, false}) {
      ASSERT_TRUE(Detect(descriptor, big_endian ? ReadFile(path) : Swapped(ReadFile(path)), true));
      const AC3Hdr& header = descriptor.header;
      ExpectAudioOfFfprobe(header, header.channel_count, path);
      EXPECT_EQ(header.big_endian, big_endian);
      EXPECT_EQ(header.is_eac3, stream.Text("codec_name") == "eac3");
      EXPECT_EQ(header.bit_rate, stream.Number("bit_rate"));
    }
    ExpectFramesOfFfprobe<AC3Parser, AC3ParserConsumer, AC3Stream>(path);
  }
}

TEST(Ac3, DescribesABroadcastCapture) {
  SKIP_WITHOUT_CORPUS();
  AC3StreamDescriptor descriptor;
  ASSERT_TRUE(Detect(descriptor, StreamBytes(CorpusPath("streams/h264-eac3.ts"), "a:0"), true));
  EXPECT_EQ(std::tuple(descriptor.header.is_eac3, descriptor.header.sample_rate, descriptor.header.channel_count),
            std::tuple(true, 48000, 2));
}

TEST(Ac3, RefusesReservedValuesAndReadsReducedRates) {
  AC3Hdr header;
  // In order: a bsid of 17, sample rate code 3, frame size code 38 where 37 is the last, an E-AC-3
  // frame of (2 + 1) * 2 = 6 bytes, and E-AC-3 with both rate codes at 3. With the padding to 16
  // bytes, none is refused for want of data.
  for (const char* bad : {"0B77 0000 0088", "0B77 0000 C040", "0B77 0000 2640", "0B77 0002 3480", "0B77 0040 F480"}) {
    EXPECT_FALSE(Parse(header, Padded(Hex(bad), 16))) << bad;
  }
  ExpectNeedsAllOf(header, Hex("0B77 0040 D480"));
  ExpectNeedsAllOf(header, Swapped(Hex("0B77 0000 0040 FFFF FFFF")));
  ASSERT_TRUE(Parse(header, Hex("0B77 0040 D480")));
  // The frame size is (0x40 + 1) * 2 = 130 bytes. The duration is in units of 100 ns, rounded
  // down: 1536 samples at 22050 Hz last 696,598.6 of them.
  EXPECT_EQ(std::tuple(header.sample_rate, header.frame_size, header.frame_duration), std::tuple(22050, 130, 696'598));
}

TEST(Ac3, TheParsersHeaderFollowsTheByteOrderOfTheLastSyncWordFound) {
  const Bytes frame = Padded(Hex("0B77 0000 0040"), 128);
  const Bytes bytes = Join({frame, Swapped(frame), frame});
  AC3Parser parser;
  parser.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  for (const bool big_endian : {true, false, true}) {
    ASSERT_NE(parser.FindNextHeader(), nullptr);
    EXPECT_EQ(parser.GetHeader().big_endian, big_endian);
    // 128 bytes are the whole frame, so the next search starts at a sync word of the other byte
    // order.
    parser.Skip(128);
  }
}

TEST(Ac3, OnlyLenientDetectionFollowsGapsAndRateChanges) {
  const Bytes at_48 = Padded(Hex("0B77 0000 0040"), 128);
  // The rate code is 2 (32 kHz) instead of 0 (48 kHz), so the same size code gives 192 bytes
  // instead of 128.
  const Bytes at_32 = Padded(Hex("0B77 0000 8040"), 192);
  AC3StreamDescriptor descriptor;
  EXPECT_FALSE(Detect(descriptor, at_48, false));
  EXPECT_TRUE(Detect(descriptor, Repeat(at_48, 2), true));
  // The first input leaves eight bytes between frames of 192; the second has no gaps but turns
  // from 48 to 32 kHz after three frames.
  for (const Bytes& bytes : {Repeat(Padded(at_32, 200), 8), Join({Repeat(at_48, 3), Repeat(at_32, 8)})}) {
    EXPECT_FALSE(Detect(descriptor, bytes, true));
    EXPECT_TRUE(Detect(descriptor, bytes, false));
    EXPECT_EQ(descriptor.header.sample_rate, 32000);
  }
}

// A stream that comes after the start-up is probed as its data grow. Two sync words that lie apart near the end of
// what has come are no stream, while two frames that follow each other are enough to go on.
TEST(Ac3, LenientDetectionTakesTheEndOfGrowingDataOnlyForFramesThatFollowEachOther) {
  for (const char* options : {"-c:a mp2 -f mp2", "-c:a aac -f adts", "-c:a dts -strict -2 -f dts"}) {
    SCOPED_TRACE(options);
    const Bytes bytes = ReadFile(Ffmpeg("a.bin", std::string("-f lavfi -i sine=r=48000:d=2 -ac 2 ") + options));
    AC3StreamDescriptor descriptor;
    for (size_t size = 184; size <= bytes.size(); size += 184) {
      ASSERT_FALSE(Detect(descriptor, First(bytes, size), false)) << size;
    }
  }
  const Bytes ac3 = ReadFile(EncodeAudio("a.ac3", "-ac 2 -f eac3"));
  AC3StreamDescriptor descriptor;
  ASSERT_TRUE(Parse(descriptor.header, ac3));
  // Two whole frames and two bytes more: room for a third sync word, but not for its header.
  EXPECT_TRUE(Detect(descriptor, First(ac3, 2 * descriptor.header.frame_size + 2), false));
}

}  // namespace
}  // namespace SPL_AC3
