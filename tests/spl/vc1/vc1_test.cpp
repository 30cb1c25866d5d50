/*
 * Builds small VC-1 streams from Vc1Sequence values and checks what the header parsers, the stream
 * detector and the event consumer make of them. The descriptor test also hands the same bytes to
 * ffprobe as an independent judge. A picture header is parsed against a sequence layer, since the
 * sequence's flags decide which bits the picture carries, so the sequence must be parsed first.
 * Durations are in units of 100 ns.
 */
#include "spl/support/vc1.h"

#include "spl/support/codecs.h"
#include "spl/vc1/consumer.h"
#include "spl/vc1/stream.h"
#include "spl/vc1/stream_descriptor.h"

namespace SPL_VC1 {
namespace {

using namespace test;

TEST(Vc1, DescriptorAgreesWithFfprobe) {
  for (const Vc1Sequence& sequence : {Vc1Sequence{},
                                      {.width = 1920,
                                      .height = 1080,
                                      .aspect_code = 15,
                                      .aspect_width = 256,
                                      .aspect_height = 135,
                                      .rate_numerator = 3,
                                      .rate_denominator = 2}}) {
    const Bytes bytes = Vc1Stream(sequence);
    const Record stream = Ffprobe(Store("packed.vc1", bytes), "-f vc1 -show_streams").at(0);
    VC1StreamDescriptor descriptor;
    // The entry point put in front belongs to no sequence. Detection has to pass it by, and the
    // data compared at the end of the loop must start at the sequence header.
    ASSERT_TRUE(Detect(descriptor, Join({Vc1EntryPoint(), bytes})));
    const VC1HdrSequenceLayer& layer = descriptor.sequence_layer;
    // The layer holds half the size less one: 1920 is stored as 959, and 959 * 2 + 2 = 1920.
    EXPECT_EQ(layer.MAX_CODED_WIDTH * 2 + 2, stream.Number("width"));
    EXPECT_EQ(layer.MAX_CODED_HEIGHT * 2 + 2, stream.Number("height"));
    EXPECT_EQ(std::to_string(layer.aspect_horizontal) + ":" + std::to_string(layer.aspect_vertical),
              stream.Text("sample_aspect_ratio"));
    EXPECT_EQ(layer.HRD_RATE[1], 0x1234);  // Behind an emulation-prevention byte.
    EXPECT_EQ(layer.HRD_BUFFER[1], 0x5678);
    EXPECT_EQ(descriptor.entry_point.HRD_FULL[1], 0xBB);
    EXPECT_EQ(descriptor.entry_point.RANGE_MAPY, 5);
    EXPECT_EQ(ToHex(descriptor.GetData()), ToHex(Join({Vc1SequenceHeader(sequence), Vc1EntryPoint()})));
  }
}

TEST(Vc1, FrameDurationIsSignalledOrGuessedFromTheHeight) {
  // At 10,000,000 units a second, 25 frames a second last 400'000; the 1001 divisor stretches that
  // to 400'400. The two cases that set a height carry no usable rate: 480 lines are taken as
  // 30000/1001 (333'666), 288 lines as 25.
  const std::pair<Vc1Sequence, int> kCases[] = {{{.rate_numerator = 2, .rate_denominator = 2}, 400'400},
                                                {{.rate_numerator = -1 - 959}, 333'333},
                                                {{.rate_numerator = 8}, 400'000},
                                                {{.height = 480, .rate_denominator = 0}, 333'666},
                                                {{.height = 288, .rate_numerator = 0}, 400'000}};
  for (const auto& [sequence, duration] : kCases) {
    VC1HdrSequenceLayer layer;
    ASSERT_TRUE(Parse(layer, Vc1SequenceHeader(sequence)));
    EXPECT_EQ(layer.GetFrameDuration(), duration);
  }
}

TEST(Vc1, RefusesOtherProfilesAndImpossibleSequences) {
  VC1HdrSequenceLayer layer;
  EXPECT_FALSE(Parse(layer, Vc1SequenceHeader({.level = 5})));
  EXPECT_FALSE(Parse(layer, Vc1SequenceHeader({.width = 4004})));
  ExpectNeedsAllOf(layer, Vc1SequenceHeader({}));

  // Parse returns false but leaves the fields it has read in the layer, and the picture parse
  // below relies on them.
  EXPECT_FALSE(Parse(layer, Hex("0000010F 4E291A11")));  // Main profile, one B picture.
  EXPECT_EQ(layer.MAXBFRAMES, 1);
  VC1HdrPictureLayer picture;
  ASSERT_TRUE(Parse(picture, Vc1Picture(BitPacker().Bits(2, 3).Bits(2, 0b00)), layer));
  EXPECT_EQ(picture.picture_type, PictureType::kB);
}

TEST(Vc1, ReadsPictureTypesAndPulldown) {
  using enum PictureType;
  const struct {
    Vc1Sequence sequence;
    int width, code;
    PictureType type;
    int tff, rptfrm;
  } kCases[] = {
      {{}, 1, 0b0, kP},
      {{}, 2, 0b10, kB},
      {{}, 3, 0b110, kI},
      {{}, 4, 0b1110, kBI},
      {{.pulldown = true}, 6, 0b1111'10, kSkipped, 0, 2},
      {{.interlace = true}, 5, 0b11'010, kP},
      {{.pulldown = true, .interlace = true}, 7, 0b10'110'10, kI, 1, 0},
      {{.pulldown = true, .interlace = true, .psf = true}, 5, 0b0'10'11, kB, 0, 3},
  };
  for (const auto& c : kCases) {
    VC1HdrSequenceLayer layer;
    VC1HdrPictureLayer picture;
    ASSERT_TRUE(Parse(layer, Vc1SequenceHeader(c.sequence)));
    ASSERT_TRUE(Parse(picture, Vc1Picture(BitPacker().Bits(c.width, c.code)), layer));
    EXPECT_EQ(std::tuple(picture.picture_type, picture.TFF, picture.RPTFRM), std::tuple(c.type, c.tff, c.rptfrm))
        << c.code;
    EXPECT_EQ(picture.IsReference(), c.type != kB && c.type != kBI);
  }
}

TEST(Vc1, EventsBeginWithASequenceHeaderAndOutliveABadOne) {
  const Bytes picture = Vc1Picture(BitPacker().Bits(1, 0));
  std::vector<int> states;
  ForEachEvent<SPL_VES::VESParser, VC1ParserConsumer, VC1Stream>(
      Join(
          {Vc1EntryPoint(), picture, Vc1SequenceHeader({}), Vc1EntryPoint(), Vc1SequenceHeader({.level = 7}), picture}),
      3, [&](SPL::BaseEvent&, E_VC1StreamState state) { states.push_back(static_cast<int>(state)); });
  EXPECT_EQ(states, (std::vector{2, 0, 1}));
}

TEST(Vc1, ASequenceWithoutEntryPointFailsOneProbeOnly) {
  const Bytes bytes = Join({Vc1SequenceHeader({}), Vc1Stream()});
  VC1StreamDescriptor descriptor;
  EXPECT_FALSE(Detect(descriptor, bytes));
  // GetProbeEnd points into bytes, which therefore has to stay alive; the second probe starts
  // where the failed one stopped.
  EXPECT_TRUE(Detect(descriptor, Bytes(descriptor.GetProbeEnd(), bytes.data() + bytes.size())));
}

}  // namespace
}  // namespace SPL_VC1
