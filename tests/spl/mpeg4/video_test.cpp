/*
 * Checks the MPEG-4 video headers, stream detection and the consumer that turns planes into
 * events. Encoded files are compared with ffprobe; hand-built layers and planes reach syntax that
 * those encodes leave out. A plane can be read only with the layer before it, which sets the width
 * of its time increment and decides which optional fields it has. The builders therefore come in
 * pairs: Plane() fits layers whose clock needs 5 bits, such as RectangularLayer(25).
 */
#include "spl/mpeg4/video_consumer.h"
#include "spl/mpeg4/video_stream.h"
#include "spl/support/codecs.h"

namespace SPL_MPEG4 {
namespace {

using namespace test;

TEST(Mpeg4Video, DescriptorAgreesWithFfprobe) {
  std::string matrix = "8";
  // A custom matrix needs all 64 values: the leading 8 and 63 times 17.
  for (int i = 1; i < 64; ++i) matrix += ",17";
  const struct {
    std::string size, rate, options;
    bool tools;
  } kCases[] = {{"176x144", "25", "-c:v mpeg4"},
                {"176x144", "25", "-c:v mpeg4 -bf 1"},
                {"176x144", "30000/1001", "-c:v mpeg4 -bf 3"},
                {"320x180", "30000/1001", "-c:v mpeg4 -vf setsar=7/5"},
                {"176x144", "24",
                 "-c:v mpeg4 -flags +qpel+ildct -data_partitioning 1 -mpeg_quant 1 -intra_matrix " + matrix, true}};
  for (const auto& c : kCases) {
    const std::string path = EncodeVideo("a.m4v", c.size, c.rate, c.options + " -f m4v");
    const Record stream = ProbeStream(path);
    MPEG4StreamDescriptor descriptor;
    ASSERT_TRUE(Detect(descriptor, ReadFile(path), true)) << c.options;
    EXPECT_EQ(descriptor.GetWidth(), stream.Number("width"));
    EXPECT_EQ(descriptor.GetHeight(), stream.Number("height"));
    EXPECT_EQ(descriptor.frame_duration, FrameDuration(stream));
    EXPECT_TRUE(IsVidObjLayerStartCode(descriptor.GetData().data()));
    const MPEG4HdrVidObjLayer& layer = descriptor.layer;
    // The four flags follow the encoder options as a group, so each must be 1 in the last case and
    // 0 in the others.
    for (int flag : {layer.interlaced, layer.load_intra_quant_mat, layer.quarter_sample, layer.data_partitioned})
      EXPECT_EQ(flag, c.tools);
    EXPECT_FALSE(layer.scalability);
  }
}

TEST(Mpeg4Video, DescribesACapture) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusPath("streams/mpeg4-video.ts");
  MPEG4StreamDescriptor descriptor;
  ASSERT_TRUE(Detect(descriptor, StreamBytes(path, "v:0"), true));
  EXPECT_EQ(descriptor.GetWidth(), ProbeStream(path).Number("width"));
  EXPECT_EQ(descriptor.frame_duration, FrameDuration(ProbeStream(path)));
}

TEST(Mpeg4Video, ReportsThePicturesThatFfprobeDecodes) {
  // One tick per second is coded in one bit, not in none.
  for (const char* rate : {"25", "1"}) {
    const std::string path = EncodeVideo("b.m4v", "176x144", rate, "-c:v mpeg4 -bf 2 -f m4v");
    std::vector<Record> frames = Ffprobe(path, "-show_frames");
    // ffprobe lists frames in display order, but the parser meets them as coded, with B pictures
    // behind the pictures they refer to. Sorting by file position makes both orders equal.
    std::ranges::sort(frames, {}, [](const Record& frame) { return frame.Number("pkt_pos"); });
    std::string expected, types, states;
    for (const Record& frame : frames) expected += frame.Text("pict_type");
    ForEachEvent<MPEG4Parser, MPEG4ParserConsumer, MPEG4Stream>(ReadFile(path), 3,
                                                                [&](SPL::BaseEvent& event, auto state) {
                                                                  states += std::to_string(static_cast<int>(state));
                                                                  // The coded type is the index: 0 is I, 1 is P, 2 is
                                                                  // B and 3 is S.
                                                                  if (auto* plane = event.As<MPEG4HdrVidObjPlane>())
                                                                    types += "IPBS"[plane->GetHeader()->vop_type];
                                                                });
    EXPECT_EQ(types, expected);
    EXPECT_EQ(states.substr(0, 7), "6523014");
  }
}

// Version 2, up to and with fixed_vop_rate.
BitPacker LayerStart(int shape, int resolution, int shape_extension = 0) {
  BitPacker bits;
  bits.Bits(32, 0x120).Bits(9, 1).Flag(true).Bits(4, 2).Bits(3, 1).Bits(4, 1).Flag(false).Bits(2, shape);
  // The extension is present only in a grayscale layer whose version is not 1; the identifier
  // above states version 2.
  if (shape == kGrayscaleShape) bits.Bits(4, shape_extension);
  return bits.Ones(1).Bits(16, resolution).Ones(1).Flag(false);
}

Bytes RectangularLayer(int resolution) {
  return LayerStart(kRectangularShape, resolution)
      .Ones(1)
      .Bits(13, 176)
      .Ones(1)
      .Bits(13, 144)
      .Ones(1)
      .Bits(13, 0b0100'000'11'0000)
      .Align()
      .bytes();
}

// The two bits of value 1 are the 0 that ends modulo_time_base and a marker. With 25 ticks a
// second the increment runs from 0 to 24 and takes 5 bits; a layer with another clock may need
// another width.
Bytes Plane(VopType type, int increment, bool coded = true) {
  return Padded(BitPacker().Bits(32, 0x1B6).Bits(2, type).Bits(2, 1).Bits(5, increment).Ones(1).Flag(coded).bytes(),
                12);
}

// With every optional part: a static sprite, matrices, complexity estimation, NEWPRED and scalability.
Bytes GrayscaleLayer(int shape_extension, int components) {
  BitPacker bits = LayerStart(kGrayscaleShape, 25, shape_extension);
  bits.Bits(2, 1).Bits(2, kStaticSprite);
  // Width, height, left and top of the sprite, each closed by a marker bit.
  for (int value : {100, 50, 3, 4}) bits.Bits(13, value).Ones(1);
  bits.Bits(6, 2).Bits(4, 0).Flag(true).Flag(true).Bits(4, 5).Bits(4, 10).Bits(3, 0).Flag(true);
  // Two matrices belong to the texture and two to each auxiliary component, so 3 components make
  // 8. The 0 byte ends a list early, after 8 and 16.
  for (int matrix = 0; matrix < 2 + 2 * components; ++matrix) bits.Flag(true).Raw(Hex("0810 00"));
  // The complexity part mixes groups that are left out with groups that are sent: the 5 bits of
  // value 9 are a 0, meaning present, and the four flags 1001 that the test reads back.
  bits.Flag(false).Flag(false).Bits(2, 1).Bits(7, 0x15).Ones(2).Bits(5, 9).Ones(2).Bits(3, 2);
  bits.Bits(3, 0b011).Flag(true).Bits(3, 0b101).Flag(false);
  return bits.Flag(true).Bits(6, 0b0'0111'0).Bits(15, 0).Bits(5, 21).Flag(true).Align().bytes();
}

TEST(Mpeg4Video, FollowsEveryOptionalPartOfALayerAndItsPlanes) {
  MPEG4HdrVidObjLayer layer;
  ExpectNeedsAllOf(layer, GrayscaleLayer(12, 3));
  // Extension 12 is the last one accepted, and it brings 3 auxiliary components. Below, a clock of
  // 0 ticks is refused for an ordinary layer.
  EXPECT_FALSE(Parse(layer, GrayscaleLayer(13, 3)));
  EXPECT_FALSE(Parse(layer, RectangularLayer(0)));
  ASSERT_TRUE(Parse(layer, GrayscaleLayer(12, 3)));
  EXPECT_EQ(std::tuple(layer.sprite_height, layer.bits_per_pixel, layer.texture_complexity_set_2.flags,
                       layer.requested_upstream_message_type, layer.ref_layer_id, layer.vert_sampling_factor_m),
            std::tuple(50, 10, 9, 2, 7, 21));

  // The layer parsed above decides this layout. NEWPRED adds the ids 200 and 199, 5 + 3 = 8 bits
  // wide; the shape adds a size and position; scalability and grayscale add the bits before the
  // alpha value 77. In 1101 the two leading ones are modulo_time_base = 2.
  BitPacker bits;
  bits.Bits(32, 0x1B6)
      .Bits(2, E_PREDICTION)
      .Bits(4, 0b1101)
      .Bits(5, 7)
      .Ones(2)
      .Bits(8, 200)
      .Flag(true)
      .Bits(8, 199)
      .Ones(2);
  for (int value : {64, 48, 1, 2}) bits.Bits(13, value).Ones(1);
  const Bytes bytes = bits.Bits(3, 0b101).Bits(8, 77).Bits(3, 6).Align().bytes();
  MPEG4HdrVidObjPlane plane;
  ASSERT_TRUE(Parse(plane, bytes, layer));
  EXPECT_EQ(std::tuple(plane.modulo_time_base, plane.vop_id_for_prediction, plane.vop_height,
                       plane.vop_constant_alpha_value, plane.intra_dc_vlc_thr),
            std::tuple(2u, 199, 48, 77, 6));
}

TEST(Mpeg4Video, AFineGranularityLayerWithoutAClockKeepsTheDefaultDuration) {
  BitPacker bits;
  // Type 0x12 is the fine granularity type, whose start is laid out differently from LayerStart().
  // Its clock of 0 is accepted here, though RectangularLayer(0) is refused, and must not end up as
  // a divisor: the duration stays at 303,030.
  bits.Bits(32, 0x121).Bits(9, 0x12).Bits(2, 1).Bits(3, 1).Bits(5, 2).Ones(1).Bits(16, 0).Ones(1).Flag(false);
  bits.Ones(1).Bits(13, 352).Ones(1).Bits(13, 288).Ones(1).Flag(false).Bits(8, 0b11'110'0'10).Bits(2, 0b10).Trailing();
  const auto plane = [](VopType type, int increment) {
    return Padded(BitPacker().Bits(32, 0x1B6).Bits(2, type).Bits(2, 1).Bits(10, increment).Ones(2).bytes(), 12);
  };
  MPEG4StreamDescriptor descriptor;
  ASSERT_TRUE(
      Detect(descriptor, Join({bits.bytes(), plane(E_INTRA, 0), plane(E_PREDICTION, 1), plane(E_INTRA, 2)}), true));
  EXPECT_EQ(std::tuple(descriptor.GetHeight(), descriptor.layer.quarter_sample, descriptor.frame_duration),
            std::tuple(288u, 1, 303'030));
}

TEST(Mpeg4Video, DetectionCountsCodedPlanesAndSurvivesAWrap) {
  MPEG4StreamDescriptor descriptor;
  const Bytes uncoded = Join({RectangularLayer(25), Repeat(Plane(E_INTRA, 0, false), 6)});
  EXPECT_FALSE(Detect(descriptor, uncoded, true));
  EXPECT_TRUE(Detect(descriptor, uncoded, false));
  EXPECT_FALSE(Detect(descriptor, Join({RectangularLayer(25), Repeat(Plane(E_PREDICTION, 0), 6)}), true));
  // From tick 23 to 0 the clock of 25 wraps: 0 + 25 - 23 = 2 ticks, the same as from 0 to 2. So a
  // frame lasts 2/25 s, or 800,000 units of 100 ns.
  EXPECT_TRUE(Detect(
      descriptor,
      Join({RectangularLayer(25), Plane(E_INTRA, 23), Plane(E_PREDICTION, 0), Repeat(Plane(E_PREDICTION, 2), 4)}),
      true));
  EXPECT_EQ(descriptor.frame_duration, 800'000);
}

TEST(Mpeg4Video, TheConsumerWaitsForAPlaneThatIsCutOff) {
  MPEG4StreamDescriptor descriptor;
  ASSERT_TRUE(Parse(descriptor.layer, RectangularLayer(25)));
  MPEG4ParserConsumer consumer;
  const auto outcome = [&](const Bytes& bytes) {
    return consumer.OnSyntaxUnit(0, bytes.data(), bytes.size()) ? "event"
           : consumer.NeedsMoreData()                           ? "waits"
                                                                : "nothing";
  };
  EXPECT_STREQ(outcome(Plane(E_INTRA, 0)), "nothing");
  consumer.SetStreamDescriptor(descriptor);
  // After the type bits 00 come only ones, a modulo_time_base without its closing 0. Short data
  // may still be completed, so the consumer waits; 2000 such bytes are given up.
  EXPECT_STREQ(outcome(Hex("000001B6 3FFFFFFFFFFF")), "waits");
  EXPECT_STREQ(outcome(Join({Hex("000001B6"), Bytes(2000, 0xFF)})), "nothing");  // or each input would rescan it
  EXPECT_STREQ(outcome(First(Plane(E_INTRA, 0), 5)), "waits");
  EXPECT_STREQ(outcome(Plane(E_INTRA, 0, false)), "nothing");
  // The layer is refused and its plane yields nothing, yet the next call gives an event: the layer
  // set before is still in use.
  EXPECT_STREQ(outcome(Join({RectangularLayer(0), Plane(E_INTRA, 0)})), "nothing");
  EXPECT_STREQ(outcome(Plane(E_INTRA, 0)), "event");
}

}  // namespace
}  // namespace SPL_MPEG4
