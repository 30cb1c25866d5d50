// Inputs that are one elementary stream and no container.
#include "demux/support/media.h"
#include "spl/support/vc1.h"

namespace test {
namespace {

using enum E_STREAM_TYPE;
constexpr int64_t kFrame = 400'000;

struct Case {
  std::string name;
  std::string arguments;  ///< Empty for the stream that ffmpeg cannot write.
  E_STREAM_TYPE type;
  std::string output;
};

const Case kCases[] = {
    {"Ac3", "-map 1 -c:a ac3 -f ac3", kAc3, "AC3"},
    {"Aac", "-map 1 -c:a aac -f adts", kAac, "AAC"},
    {"MpegAudio", "-map 1 -c:a mp2 -f mp2", kMpegAudio, "AES"},
    {"Mpeg1", "-map 0 -c:v mpeg1video -f mpeg1video", kMpeg1Video, "VES"},
    {"Mpeg2", "-map 0 -c:v mpeg2video -bf 2 -f mpeg2video", kMpegVideo, "VES"},
    {"H264", "-map 0 -c:v libx264 -f h264", kH264, "AVC"},
    {"Hevc", "-map 0 -c:v libx265 -x265-params log-level=none -f hevc", kHevc, "HEVC"},
    {"Mpeg4", "-map 0 -c:v mpeg4 -f m4v", kMpeg4Video, "MPEG4"},
    {"H263", "-map 0 -c:v h263 -f h263", kH263, "H263"},
    {"Vc1", "", kVc1, "VC1"},
};

class BareStreams : public testing::TestWithParam<Case> {
 protected:
  Bytes input_ = GetParam().arguments.empty() ? Vc1Stream() : ReadFile(Clip("bare.bin", GetParam().arguments));
};

TEST_P(BareStreams, ComeOutWholeAndWithTheSameTimesInBlocksOfAnySize) {
  std::vector<int64_t> times;
  for (const size_t block_size : kBlockSizes) {
    SCOPED_TRACE(block_size);
    RecordingHost host(WithoutTimeProcessing());
    host.Play(input_, block_size);
    EXPECT_EQ(host.StreamType(), GetParam().type);
    ASSERT_EQ(host.PinNames(), std::vector{GetParam().output});
    const RecordingPin& pin = host.pins.front();
    EXPECT_TRUE(pin.descriptor->IsValid());
    ASSERT_TRUE(SameBytes(pin.bytes, input_));
    EXPECT_EQ(pin.units.front().pts, 0);
    EXPECT_EQ(pin.units.back().position, static_cast<int64_t>(pin.units.back().offset));
    if (times.empty()) times = pin.Times();
    EXPECT_EQ(pin.Times(), times);
  }
}

TEST_P(BareStreams, GoOnFromAHeaderBehindTheBytesThatDetectionRead) {
  RecordingHost host;
  host.Push(input_);
  host.Finish();
  host.pins.at(0).Clear();
  const ByteSpan rest = ByteSpan(input_).subspan(input_.size() * 3 / 5);
  host.Push(rest, 1'316);
  host.Finish();
  const Bytes& delivered = host.pins.at(0).bytes;
  ASSERT_GT(delivered.size(), rest.size() / 2);
  EXPECT_TRUE(SameBytes(delivered, rest.last(delivered.size())));
}

INSTANTIATE_TEST_SUITE_P(, BareStreams, testing::ValuesIn(kCases), [](const auto& test) { return test.param.name; });

/// Without the time 0 of the first header.
std::vector<int64_t> PictureTimes(ByteSpan input) {
  RecordingHost host(WithoutTimeProcessing());
  host.Play(input);
  const std::vector<int64_t> times = host.pins.at(0).Times();
  return {times.begin() + 1, times.end()};
}

TEST(BareVideo, TimesPicturesOneFrameBehindTheirPlaceInDisplayOrder) {
  const std::pair<const char*, bool> kClips[] = {
      {"-c:v mpeg2video -bf 2 -f mpeg2video", false},
      {"-c:v libx264 -bf 0 -x264-params slices=3 -f h264", true},
  };
  for (const auto& [arguments, times_all] : kClips) {
    const std::string path = Clip("timed.bin", std::string("-map 0 ") + arguments);
    std::vector<int64_t> expected;
    int64_t time = 0;
    for (const Record& frame : Ffprobe(path, "-show_frames")) {
      time += kFrame;
      if (times_all || frame.Text("pict_type") == "I") expected.push_back(time);
    }
    EXPECT_EQ(PictureTimes(ReadFile(path)), expected) << arguments;
  }
  EXPECT_EQ(PictureTimes(Vc1Stream()), (std::vector{kFrame, 2 * kFrame, 3 * kFrame, 4 * kFrame}));
}

TEST(BareVideo, TimesOnlyIntraPicturesOnceH264HasShownBSlices) {
  const Bytes input = ReadFile(Clip("b.h264", "-map 0 -c:v libx264 -bf 2 -x264-params b-adapt=0:scenecut=0"));
  EXPECT_EQ(PictureTimes(input), (std::vector{kFrame, 2 * kFrame, 13 * kFrame, 25 * kFrame}));
}

}  // namespace
}  // namespace test
