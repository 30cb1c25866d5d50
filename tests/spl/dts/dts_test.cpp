#include "spl/dts/stream.h"
#include "spl/dts/stream_descriptor.h"
#include "spl/support/codecs.h"

namespace SPL_DTS {
namespace {

using namespace test;

TEST(Dts, DescriptorAndFramesAgreeWithFfprobe) {
  for (const char* options : {"-ar 48000 -ac 6", "-ar 44100 -ac 2", "-ar 22050 -ac 1 -b:a 256k",
                              "-ar 16000 -ac 2 -b:a 384k", "-ar 12000 -ac 1 -b:a 128k"}) {
    SCOPED_TRACE(options);
    const std::string path = EncodeAudio("a.dts", std::string("-strict -2 ") + options);
    DTSStreamDescriptor descriptor;
    ASSERT_TRUE(Detect(descriptor, ReadFile(path), true));
    ExpectAudioOfFfprobe(descriptor.header, descriptor.header.channel_count, path);
    ExpectFramesOfFfprobe<DTSParser, DTSParserConsumer, DTSStream>(path);
  }
}

TEST(Dts, LenientDetectionFindsTheCoreOfDtsHd) {
  SKIP_WITHOUT_CORPUS();
  const Bytes bytes = StreamBytes(CorpusPath("streams/dts-hd.ts"), "a:0");
  DTSStreamDescriptor descriptor;
  EXPECT_FALSE(Detect(descriptor, bytes, true));
  ASSERT_TRUE(Detect(descriptor, bytes, false));
  EXPECT_EQ(std::tuple(descriptor.header.sample_rate, descriptor.header.channel_count), std::tuple(48000u, 6u));
}

Bytes Frames(int count, int sfreq = 13) {
  return Repeat(
      Padded(
          BitPacker().Bits(32, 0x7FFE8001).Bits(14, 0x3F0F).Bits(14, 95).Bits(6, 2).Bits(4, sfreq).Bits(18, 0).bytes(),
          96),
      count);
}

// Seven frames in a row confirm. Where the data end before, the probe end stays on the first frame of the run, so
// that the run is counted whole once more data have come behind it, and the stream can begin with that frame.
TEST(Dts, ARunThatTheDataEndInIsCountedAgainFromItsFirstFrame) {
  ExpectNeedsAllOf(DTSHdr(), First(Frames(1), 11));
  constexpr size_t kFrame = 96;
  const struct {
    Bytes bytes;
    bool detected;
    size_t probe_end;
  } kCases[] = {
      {Frames(7), true, 0},
      {Frames(6), false, 0},
      {Frames(4), false, 0},
      {Join({Frames(3, 12), Frames(4)}), false, 3 * kFrame},
      {Join({Frames(3, 12), Frames(7)}), true, 3 * kFrame},
      {Join({Frames(6), Bytes(1), Frames(1)}), false, 6 * kFrame + 1},
  };
  for (const auto& c : kCases) {
    DTSStreamDescriptor descriptor;
    EXPECT_EQ(Detect(descriptor, c.bytes, true), c.detected) << &c - kCases;
    EXPECT_EQ(descriptor.GetProbeEnd(), c.bytes.data() + c.probe_end) << &c - kCases;
  }
  // Frames that were not in the data together make no run.
  DTSStreamDescriptor descriptor;
  EXPECT_FALSE(Detect(descriptor, Frames(4), true));
  EXPECT_FALSE(Detect(descriptor, Frames(4), true));
}

// At the end of the input fewer frames do, if those from one of them on adjoin: a bit error or a lost packet before
// them spoils one frame, not those that follow it.
TEST(Dts, DetectionAtTheEndTakesTheFramesBehindTheLastBreak) {
  const Bytes cut = First(Frames(1), 50);
  const struct {
    Bytes bytes;
    bool detected;
  } kCases[] = {{Frames(3), true},
                {Join({cut, Frames(2)}), true},
                {Join({Frames(2), cut, Frames(2)}), true},
                {Join({Frames(3), cut}), true},
                {Join({Frames(3), Bytes(10)}), false},
                {cut, false}};
  for (const auto& c : kCases) {
    for (const bool strict : {true, false}) {
      DTSStreamDescriptor descriptor;
      EXPECT_EQ(Detect(descriptor, c.bytes, strict, true), c.detected) << &c - kCases << ", strict " << strict;
      descriptor.Reset();
      EXPECT_FALSE(Detect(descriptor, c.bytes, strict, false)) << &c - kCases << ", strict " << strict;
    }
  }
}

TEST(Dts, DescribesTheRunThatSucceeded) {
  DTSStreamDescriptor descriptor;
  ASSERT_TRUE(Detect(descriptor, Join({Repeat(Join({Frames(1, 13), Frames(1, 8)}), 20'000), Frames(7, 12)}), true));
  EXPECT_EQ(descriptor.header.sample_rate, 24000u);
}

}  // namespace
}  // namespace SPL_DTS
