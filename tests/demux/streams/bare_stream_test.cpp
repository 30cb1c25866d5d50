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

/// An ID3v2.4 tag around `frames`; the footer flag adds the footer (ID3v2.4, 3.1 and 3.4).
Bytes Id3Tag(uint8_t flags, ByteSpan frames) {
  const auto size = static_cast<uint32_t>(frames.size());
  const Bytes syncsafe{static_cast<uint8_t>(size >> 21 & 0x7F), static_cast<uint8_t>(size >> 14 & 0x7F),
                       static_cast<uint8_t>(size >> 7 & 0x7F), static_cast<uint8_t>(size & 0x7F)};
  const Bytes version{4, 0, flags};
  Bytes tag = Join({Ascii("ID3"), version, syncsafe, Bytes(frames.begin(), frames.end())});
  if (flags & 0x10) Append(tag, Join({Ascii("3DI"), version, syncsafe}));
  return tag;
}

// A live source is joined anywhere, and its intra pictures may be larger than the window in which detection looks for
// the kind of input. The output begins with the access unit of the first parameter sets behind the join, ffprobe's
// first key packet there, however the input is cut into blocks.
TEST(BareVideo, BeginsAtItsFirstParameterSetsHoweverLargeItsPictures) {
  const struct {
    const char* name;
    const char* arguments;
    const char* output;
    /// ffmpeg leaves the zero_byte of the VPS's start code, which begins the access unit (ITU-T H.265, B.2.2), with
    /// the packet before.
    bool zero_byte_before_key = false;
  } kCodecs[] = {
      {"H.264", "-c:v libx264 -preset ultrafast -sc_threshold 0 -qp 6 -f h264", "AVC"},
      {"HEVC", "-c:v libx265 -preset ultrafast -x265-params log-level=none:scenecut=0:repeat-headers=1:qp=2 -f hevc",
       "HEVC", true},
      {"MPEG-2", "-c:v mpeg2video -sc_threshold 1000000000 -q:v 1 -f mpeg2video", "VES"},
  };
  for (const auto& codec : kCodecs) {
    // Intra pictures of 1.3 to 1.7 MB, two picture groups.
    const std::string path =
        Ffmpeg("large.bin", std::string("-f lavfi -i cellauto=s=1280x720:r=25 -t 3 -g 50 ") + codec.arguments);
    const Bytes input = ReadFile(path);
    std::vector<size_t> keys;
    for (const Record& packet : Ffprobe(path, "-show_packets")) {
      if (!packet.Text("flags").starts_with('K')) continue;
      const auto key = static_cast<size_t>(packet.Number("pos"));
      keys.push_back(key - (codec.zero_byte_before_key && key > 0 && input[key - 1] == 0));
    }
    ASSERT_EQ(keys.size(), 2u) << codec.name;
    ASSERT_GT(keys[1] - keys[0], size_t{1'500'000}) << codec.name;
    // From the start, and joined within the first intra picture.
    for (const size_t join : {size_t{0}, size_t{100'000}}) {
      const size_t begin = *std::ranges::find_if(keys, [&](size_t key) { return key >= join; });
      for (const size_t block_size : {size_t{188}, size_t{1'316}, size_t{65'536}}) {
        SCOPED_TRACE(testing::Message() << codec.name << ", joined at " << join << ", blocks of " << block_size);
        RecordingHost host(WithoutTimeProcessing());
        host.PushToEnd(ByteSpan(input).subspan(join), block_size);
        EXPECT_EQ(host.PinNames(), std::vector<std::string>{codec.output});
        if (host.pins.empty()) continue;
        EXPECT_TRUE(SameBytes(host.pins.front().bytes, ByteSpan(input).subspan(begin)));
      }
    }
  }
}

TEST(BareAudio, PassesTheId3TagsThatItBeginsWithByTheirSize) {
  const Bytes adts = ReadFile(Clip("bare.aac", "-map 1 -c:a aac -f adts"));
  // Tags that hold ADTS frames themselves, which must not be taken for the stream's.
  Bytes large;
  while (large.size() < 1'100'000) Append(large, adts);
  const struct {
    const char* name;
    Bytes tags;
  } cases[] = {
      {"as HTTP live streaming writes it", ReadFile(Clip("tagged.aac", "-map 1 -c:a aac -f adts -write_id3v2 1 -t 0"))},
      {"with a footer", Id3Tag(0x10, ByteSpan(adts).first(1000))},
      {"larger than the detection buffer", Id3Tag(0, large)},
      {"two of them", Join({Id3Tag(0, ByteSpan(adts).first(300)), Id3Tag(0x10, ByteSpan(adts).first(200))})},
  };
  ASSERT_LT(cases[0].tags.size(), 1'000u);
  ASSERT_GT(cases[2].tags.size(), 1'100'000u);
  for (const auto& [name, tags] : cases) {
    for (const size_t block_size : {size_t{187}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << name << ", blocks of " << block_size);
      RecordingHost host(WithoutTimeProcessing());
      host.Play(Join({tags, adts}), block_size);
      EXPECT_EQ(host.StreamType(), kAac);
      ASSERT_EQ(host.PinNames(), std::vector<std::string>{"AAC"});
      const RecordingPin& pin = host.pins.front();
      EXPECT_TRUE(SameBytes(pin.bytes, adts));
      EXPECT_EQ(pin.units.front().position, static_cast<int64_t>(tags.size()));
    }
  }
}

// The capture has another tag behind its first frame, which goes out with that frame as bytes between frames do.
TEST(Corpus, AnId3TagBeforeBareAudioIsPassed) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusPath("streams/id3.adts");
  const Bytes frames = StreamBytes(path, "a:0");
  const std::vector<Record> packets = Ffprobe(path, "-show_packets -select_streams a");
  ASSERT_FALSE(packets.empty());
  for (const size_t block_size : {size_t{1}, size_t{1'316}, size_t{65'536}}) {
    SCOPED_TRACE(block_size);
    RecordingHost host;
    host.Play(ReadFile(path), block_size);
    ASSERT_EQ(host.PinNames(), std::vector<std::string>{"AAC"});
    const RecordingPin& pin = host.pins.front();
    EXPECT_EQ(pin.units.front().position, packets.front().Number("pos"));
    // Cut out the second tag, which ffmpeg passes.
    const auto first_frame = static_cast<size_t>(packets.front().Number("size"));
    const ByteSpan tag = ByteSpan(pin.bytes).subspan(first_frame);
    ASSERT_EQ(ToHex(tag.first(3)), ToHex(Ascii("ID3")));
    const size_t tag_size = 10 + (tag[6] << 21 | tag[7] << 14 | tag[8] << 7 | tag[9]);
    const Bytes delivered =
        Join({Bytes(pin.bytes.begin(), pin.bytes.begin() + first_frame), Bytes(tag.begin() + tag_size, tag.end())});
    EXPECT_TRUE(SameBytes(delivered, frames));
  }
}

/// The positions of the units of `path` that ffprobe finds at `from` or behind.
std::vector<int64_t> ProbedPositions(const std::string& path, int64_t from) {
  std::vector<int64_t> positions;
  for (const Record& packet : Ffprobe(path, "-show_packets -select_streams a")) {
    if (packet.Number("pos") >= from) positions.push_back(packet.Number("pos"));
  }
  return positions;
}

// A glitch in one of the first frames, a lost packet's worth or bytes that a bad link inserts, costs no frame behind
// it: the stream is found on the frames behind it, and cut into them as ffmpeg cuts them. Where the glitch leaves
// the sync words in a frame's data at the place of the next frame, ffmpeg and the parser of MPEG audio may take
// different ones for frames, and come back in step within a few. A file of some MB is found and delivered in the
// same way, though the detection window fills before its end: it is glitched in one frame only, near byte 3,000.
TEST(BareAudio, IsFoundBehindAGlitchInOneOfItsFirstFrames) {
  const std::string kLong = "-f lavfi -i sine=r=48000:d=75 -ac 2 -b:a 448k ";
  const struct {
    const char* name;
    std::string arguments;  ///< Those of a `Clip`, or of a whole file.
    const char* output;
    size_t frames_to_agree;
    bool long_file = false;
    size_t glitched_frame = 0;  ///< In a long file.
  } kCodecs[] = {
      {"AC-3", "-map 1 -c:a ac3 -f ac3", "AC3", 0},
      {"E-AC-3", "-map 1 -c:a eac3 -f eac3", "AC3", 0},
      {"MPEG audio", "-map 1 -c:a mp2 -f mp2", "AES", 8},
      {"AC-3 of 4 MB", kLong + "-c:a ac3 -f ac3", "AC3", 0, true, 1},
      {"E-AC-3 of 4 MB", kLong + "-c:a eac3 -f eac3", "AC3", 0, true, 1},
      {"MPEG audio of 4 MB", "-f lavfi -i sine=r=48000:d=100 -ac 2 -b:a 320k -c:a mp2 -f mp2", "AES", 8, true, 3},
  };
  constexpr size_t kLostBlock = 188;
  constexpr size_t kInsertedBytes = 10;
  for (const auto& codec : kCodecs) {
    const std::string path =
        codec.long_file ? Ffmpeg("glitch.bin", codec.arguments) : Clip("glitch.bin", codec.arguments);
    const Bytes clean = ReadFile(path);
    const std::vector<Record> frames = Ffprobe(path, "-show_packets -select_streams a");
    ASSERT_GT(frames.size(), 20u);
    const size_t glitched_end = codec.long_file ? codec.glitched_frame + 1 : 10;
    for (size_t frame = codec.glitched_frame; frame < glitched_end; ++frame) {
      const auto start = static_cast<size_t>(frames[frame].Number("pos"));
      const auto middle = start + static_cast<size_t>(frames[frame].Number("size")) / 2 - kLostBlock / 2;
      const auto next = static_cast<size_t>(frames[frame + 1].Number("pos"));
      for (const bool lost : {true, false}) {
        if (codec.long_file && !lost) continue;
        Bytes damaged(clean.begin(), clean.begin() + static_cast<ptrdiff_t>(middle));
        if (!lost) Append(damaged, RandomBytes(kInsertedBytes, static_cast<uint32_t>(frame)));
        Append(damaged, ByteSpan(clean).subspan(middle + (lost ? kLostBlock : 0)));
        // The first whole frame behind the glitch, and ffmpeg's units and copy of the stream from there.
        const auto behind = static_cast<int64_t>(lost ? next - kLostBlock : next + kInsertedBytes);
        const std::string damaged_path = Store("glitch.bin", damaged);
        const std::vector<int64_t> positions = ProbedPositions(damaged_path, behind);
        ASSERT_GT(positions.size(), 10u);
        const Bytes theirs = StreamBytes(damaged_path, "a:0");
        const ByteSpan tail = ByteSpan(damaged).subspan(static_cast<size_t>(positions.front()));
        ASSERT_TRUE(SameBytes(ByteSpan(theirs).last(std::min(theirs.size(), tail.size())), tail));
        for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
          SCOPED_TRACE(testing::Message() << codec.name << ", frame " << frame << (lost ? " lost a block" : " grew")
                                          << ", blocks of " << block_size);
          RecordingHost host(WithoutTimeProcessing());
          host.PushToEnd(damaged, block_size);
          EXPECT_EQ(host.PinNames(), std::vector<std::string>{codec.output});
          if (host.pins.empty()) continue;
          const RecordingPin& pin = host.pins.front();
          EXPECT_TRUE(SameBytes(ByteSpan(pin.bytes).last(std::min(pin.bytes.size(), tail.size())), tail));
          // The units from the first that ffmpeg finds too. A frame that runs on past the end of a block, once the
          // detection window has been handed on, goes on in a unit of its own.
          std::vector<int64_t> ours;
          for (const RecordingPin::Unit& unit : pin.units) {
            const bool runs_on =
                unit.position % static_cast<int64_t>(block_size) == 0 && !std::ranges::count(positions, unit.position);
            if (unit.position >= behind && !runs_on &&
                (!ours.empty() || std::ranges::count(positions, unit.position))) {
              ours.push_back(unit.position);
            }
          }
          ASSERT_FALSE(ours.empty());
          const auto agreed = std::ranges::find(positions, ours.front());
          EXPECT_LE(static_cast<size_t>(agreed - positions.begin()), codec.frames_to_agree);
          EXPECT_EQ(ours, std::vector(agreed, positions.end()));
        }
      }
    }
  }
}

// Frames as long as a packet stride put a byte of each at one stride through the file: where that byte is 0x47, as
// byte 6 of AC-3 in 2.1 channels is, sync bytes seem to begin packets to the end. The frames' own sync words and
// CRCs tell more, and the stream is delivered as ffmpeg reads it.
TEST(BareAudio, IsNoTransportStreamWhereItsFramesAreAPacketStride) {
  const struct {
    const char* name;
    std::string arguments;
    E_STREAM_TYPE type;
  } kStreams[] = {
      {"AC-3 of 192 bytes at 48 kHz", "-channel_layout 2.1 -ar 48000 -b:a 48k -c:a ac3 -f ac3", kAc3},
      {"AC-3 of 192 bytes at 32 kHz", "-channel_layout 2.1 -ar 32000 -b:a 32k -c:a ac3 -f ac3", kAc3},
      {"E-AC-3 of 188 bytes", "-channel_layout 2.1 -ar 48000 -b:a 47500 -c:a eac3 -f eac3", kAc3},
      {"E-AC-3 of 192 bytes", "-channel_layout 2.1 -ar 48000 -b:a 48000 -c:a eac3 -f eac3", kAc3},
      {"E-AC-3 of 204 bytes", "-channel_layout 2.1 -ar 48000 -b:a 51500 -c:a eac3 -f eac3", kAc3},
      {"MPEG audio of 192 bytes", "-ac 2 -ar 48000 -b:a 64k -c:a mp2 -f mp2", kMpegAudio},
  };
  for (const auto& [name, arguments, type] : kStreams) {
    const std::string path = Ffmpeg("stride.bin", "-f lavfi -i sine=d=3 " + arguments);
    const Bytes input = ReadFile(path);
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << name << " in blocks of " << block_size);
      RecordingHost host(WithoutTimeProcessing());
      host.PushToEnd(input, block_size);
      EXPECT_EQ(host.StreamType(), type);
      EXPECT_EQ(host.pins.size(), 1u);
      if (!host.pins.empty()) {
        EXPECT_TRUE(SameBytes(host.pins.front().bytes, StreamBytes(path, "a:0")));
      }
    }
  }
}

}  // namespace
}  // namespace test
