// H.264 detection, parameter-set keeping, picture boundaries and length prefixes.
#include <gtest/gtest.h>

#include "spl/h264/nalu_processor.h"
#include "spl/h264/state_slices.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/h264/units.h"
#include "spl/mpeg4/decoder_specific_info.h"

namespace SPL_H264 {
namespace {

Bytes DataOf(const H264StreamDescriptor& descriptor) {
  return {descriptor.GetData().begin(), descriptor.GetData().end()};
}

// The packed bytes are gone once this returns, while GetProbeEnd points into the bytes that were
// probed. Tests that read the probe end therefore call descriptor.Detect on a buffer they hold
// themselves.
bool Detect(H264StreamDescriptor& descriptor, const std::vector<Bytes>& units, bool final = false, bool strict = true) {
  const Bytes bytes = Padded(units);
  return descriptor.Detect(bytes.data(), bytes.size(), final, strict);
}

TEST(H264Detection, WantsParameterSetsAndTwoPictures) {
  // B3, the byte after the start code, has its top bit set, which H.264 requires to be zero in a
  // unit header.
  const Bytes junk = Hex("00 00 01 B3 11 22");
  const struct {
    std::vector<Bytes> units;
    // With final set no more data will come and one IDR picture is enough; otherwise a second
    // picture must follow it. P slices alone fail even then. Strict refuses a PPS whose SPS is
    // absent, as Pps(0, 1) is beside SPS 0 alone, unless a sound PPS with the same id follows. A
    // delimiter between SPS and PPS parts them even without strict.
    bool final, strict, detected;
  } cases[] = {
      {{Sps(), Pps(), IdrSlice(), PSlice(2)}, false, true, true},
      {{Sps(), Pps(), IdrSlice(), IdrSlice()}, false, true, true},
      {{Sps(), Pps(), IdrSlice()}, false, true, false},
      {{Sps(), Pps(), IdrSlice()}, true, true, true},
      {{Sps(), Pps(), PSlice(2), PSlice(2)}, true, true, false},
      {{Sps(), Delimiter(), Pps(), IdrSlice(), PSlice(2)}, true, false, false},
      {{Sps(), Delimiter(), Sps(), Sps(1), Pps(), IdrSlice(), PSlice(2)}, false, true, true},
      {{Sps(), Pps(0, 1), IdrSlice(), PSlice(2)}, false, true, false},
      {{Sps(), Pps(0, 1), IdrSlice(), PSlice(2)}, false, false, true},
      {{Sps(), Pps(0, 1), Pps(), IdrSlice(), PSlice(2)}, false, true, true},
      // A decoder passes over a unit whose header a bit error spoilt; a second such unit refuses the sets.
      {{Sps(), Pps(), IdrSlice(), junk, PSlice(2)}, false, true, true},
      {{Sps(), Pps(), junk, IdrSlice(), junk, PSlice(2)}, false, true, false},
      {{Sps(), Pps(), junk, IdrSlice(), junk, PSlice(2)}, false, false, true},
      {{Sps(), Pps(), IdrSlice(), Delimiter(), junk, junk, PSlice(2)}, false, true, true},
      {{Sps(), Pps(), IdrSlice(), Delimiter(), junk, junk, junk, PSlice(2)}, false, true, false},
  };
  for (const auto& c : cases) {
    H264StreamDescriptor descriptor;
    EXPECT_EQ(Detect(descriptor, c.units, c.final, c.strict), c.detected) << &c - cases;
    // A refused probe must also leave the descriptor invalid, not just return false.
    EXPECT_EQ(descriptor.IsValid(), c.detected);
  }
}

// Bit errors spoil parameter sets so that they still parse; a broadcast repeats them.
TEST(H264Detection, TakesALaterSpsWhereTheOneBeforeLedToNoPictureOrDiffers) {
  const struct {
    std::vector<Bytes> units;
    // Sps() stores lines / 16 - 1, so 240 lines become 14 and 480 become 29. The check adds the
    // one back and compares 15 with 240 / 16.
    uint32_t lines;
  } cases[] = {
      {{Sps(0, 480), Pps(), Delimiter(), Sps(), Pps(), IdrSlice(), PSlice(2)}, 240},
      {{Sps(0, 480), Pps(), IdrSlice(), Sps(), Pps(), IdrSlice(), PSlice(2)}, 240},
      {{Sps(), Pps(), IdrSlice(), Sps(), Pps(), PSlice(2)}, 240},
  };
  for (const auto& c : cases) {
    H264StreamDescriptor descriptor;
    ASSERT_TRUE(Detect(descriptor, c.units)) << &c - cases;
    EXPECT_EQ(descriptor.sps.pic_height_in_map_units_minus1 + 1, c.lines / 16) << &c - cases;
    // Repeated sets are kept once, and nothing of the 480-line SPS may stay in front of them.
    EXPECT_EQ(DataOf(descriptor), Join({Sps(), Pps()})) << &c - cases;
  }

  // A second unit header that no stream has refuses the sets before it; the next probe starts there.
  const Bytes junk = Hex("00 00 01 B3 11 22");
  const Bytes bytes = Padded({Sps(0, 480), Pps(), junk, IdrSlice(), junk, Sps(), Pps(), IdrSlice(), PSlice(2)});
  H264StreamDescriptor descriptor;
  EXPECT_FALSE(descriptor.Detect(bytes.data(), bytes.size(), false, true));
  // The units are packed from the start of the buffer, so the joined length of the four units
  // before the second junk unit is its offset.
  const uint8_t* const refused = bytes.data() + Join({Sps(0, 480), Pps(), junk, IdrSlice()}).size();
  ASSERT_EQ(descriptor.GetProbeEnd(), refused);
  const auto rest = static_cast<uint32_t>(bytes.data() + bytes.size() - refused);
  // The rest still begins with the refused unit. One such unit does not stop the probe from
  // reaching the sound sets behind it.
  ASSERT_TRUE(descriptor.Detect(refused, rest, false, true));
  EXPECT_EQ(DataOf(descriptor), Join({Sps(), Pps()}));
}

TEST(H264Detection, KeepsTheUnitsAroundTheParameterSetsAndTheFieldOrder) {
  // Payload type 1 is picture timing. Under TimedSps both delays take 8 bits, which are the 16
  // zero bits here, and the next 4 bits are pic_struct, where 4 means bottom field first, then
  // top.
  const Bytes bottom_first = Sei(1, BitPacker().Bits(16, 0).Bits(4, 4));
  // Units on both sides of the sets are kept, from the delimiter up to the first slice. The timing
  // message placed before the delimiter belongs to the previous picture and is dropped.
  const Bytes kept = Join({Sei(6, BitPacker().Ones(8)), TimedSps(), Pps(), Pps(1), bottom_first});
  H264StreamDescriptor descriptor;
  ASSERT_TRUE(Detect(descriptor, {bottom_first, Delimiter(), kept, IdrSlice(), PSlice(2)}));
  EXPECT_EQ(DataOf(descriptor), kept);
  EXPECT_TRUE(descriptor.interlaced && !descriptor.top_field_first);

  // The same descriptor is probed again, so this fails if data or field order from the first probe
  // remain.
  ASSERT_TRUE(Detect(descriptor, {bottom_first, Delimiter(), Sps(), Pps(), IdrSlice(), PSlice(2)}));
  EXPECT_EQ(DataOf(descriptor), Join({Sps(), Pps()}));
  EXPECT_TRUE(!descriptor.interlaced && descriptor.top_field_first);
}

TEST(H264Detection, ProbeEndKeepsAnSpsOrElseATail) {
  H264StreamDescriptor descriptor;
  // 0x55 bytes can't form a start code. With nothing found, the last 100 of the 1000 bytes are
  // held back, as a unit may begin there and go on in the next input.
  Bytes bytes(1000, 0x55);
  EXPECT_FALSE(descriptor.Detect(bytes.data(), bytes.size(), false, true));
  EXPECT_EQ(descriptor.GetProbeEnd(), bytes.data() + 900);
  std::ranges::copy(Sps(), bytes.begin() + 200);
  EXPECT_FALSE(descriptor.Detect(bytes.data(), bytes.size(), false, true));
  EXPECT_EQ(descriptor.GetProbeEnd(), bytes.data() + 200);
}

TEST(H264Consumer, ReadsSlicesWithTheLatestSoundSetsOfTheirIds) {
  H264ParserConsumer consumer;
  // Gives 0 when the slice can't be read. Sps() carries no timing, so the duration shows which SPS
  // was used: 400000 for 576 lines and 333333 for 240.
  const auto duration = [](H264ParserConsumer& reader, uint32_t pps_id) {
    SPL::BaseEvent* event = Consume(reader, IdrSlice(pps_id));
    return event ? event->As<H264HdrSlice>()->GetHeader()->frame_duration : 0;
  };
  // A PPS may come before its SPS. It is accepted here, but slices stay unreadable until SPS 31
  // arrives.
  ASSERT_TRUE(Consume(consumer, Pps(255, 31)));
  EXPECT_EQ(duration(consumer, 255), 0U);
  ASSERT_TRUE(Consume(consumer, Sps(31)) && Consume(consumer, Sps(31, 576)) && Consume(consumer, Sps()));
  // This SPS 31 ends after its id and must not replace the sound one. The next two ids are one
  // past the limits of 31 for an SPS and 255 for a PPS.
  EXPECT_FALSE(Consume(consumer, NalUnit("67", SpsOpening(66, 31))));
  EXPECT_FALSE(Consume(consumer, Sps(32)));
  EXPECT_FALSE(Consume(consumer, Pps(256)));
  // Reset must keep the parameter sets: PPS 255 still leads to the 576-line SPS afterwards.
  consumer.Reset();
  EXPECT_EQ(duration(consumer, 255), 400000U);
  EXPECT_EQ(duration(consumer, 0), 0U);

  // Copied before the descriptor replaces the sets, to show below that the copy has its own: PPS
  // 255 is lost to the original but still works here.
  H264ParserConsumer copy = consumer;
  H264StreamDescriptor descriptor;
  ASSERT_TRUE(Detect(descriptor, {Sps(), Pps(), IdrSlice()}, true));
  consumer.SetStreamDescriptor(descriptor);
  EXPECT_EQ(duration(consumer, 0), 333333U);
  EXPECT_EQ(duration(consumer, 255), 0U);
  EXPECT_EQ(duration(copy, 255), 400000U);
}

struct Picture {
  uint8_t nal_unit_type;
  uint8_t nal_ref_idc;
  uint32_t frame_num;
  // Read as idr_pic_id when the slice is IDR and as pic_order_cnt_lsb otherwise; the field not in
  // use is set to 0.
  uint32_t lsb_or_idr_id;
  char structure;  // frame, top or bottom
  bool is_new;
  int64_t order;
};

void ExpectPictures(const H264OrderParameters& parameters, const std::vector<Picture>& pictures) {
  H264HdrSlice slice;
  ASSERT_TRUE(Parses(slice, IdrSlice(), Parsed<H264HdrSeqParSet>(Sps()), Parsed<H264HdrPictParSet>(Pps())));
  // Overwrites just the order parameters inside the slice; what parsing filled in elsewhere stays.
  static_cast<H264OrderParameters&>(slice) = parameters;
  H264StateSlices state;
  // The second pass must give the same results as the first, which proves that Reset leaves no
  // trace of earlier pictures.
  for (int pass = 0; pass < 2; ++pass, state.Reset()) {
    for (const Picture& p : pictures) {
      slice.nal_unit_type = p.nal_unit_type;
      slice.nal_ref_idc = p.nal_ref_idc;
      slice.frame_num = p.frame_num;
      slice.idr_pic_id = slice.IsIDR() ? p.lsb_or_idr_id : 0;
      slice.pic_order_cnt_lsb = slice.IsIDR() ? 0 : p.lsb_or_idr_id;
      slice.field_pic_flag = p.structure != 'f';
      slice.bottom_field_flag = p.structure == 'b';
      state.ProcessSlice(slice);
      EXPECT_EQ(state.IsNewPicture(), p.is_new) << &p - pictures.data();
      EXPECT_EQ(state.GetPicOrderCnt(), p.order) << &p - pictures.data();
    }
  }
}

TEST(H264Pictures, EachFieldIsAPicture) {
  // The low bits have 4 bits here, so they wrap at 16. In the last row they fall from 8 to 0, a
  // drop of at least half the range, which counts as a wrap and gives 16 + 0.
  ExpectPictures({}, {{1, 1, 0, 0, 't', true, 0},
                      {1, 1, 0, 0, 't', false, 0},
                      {1, 1, 0, 1, 'b', true, 1},
                      {1, 1, 0, 1, 'b', false, 1},
                      {1, 0, 1, 2, 't', true, 2},
                      {1, 0, 1, 3, 'b', true, 3},
                      {1, 0, 1, 4, 't', true, 4},
                      {1, 0, 1, 5, 'b', true, 5},
                      {1, 1, 1, 8, 'f', true, 8},
                      {1, 1, 0, 0, 't', true, 16}});
}

TEST(H264Pictures, OrderFollowsFrameNumAndRestartsAtAnIdr) {
  // Type 2 gives twice the frame number, less one for a non-reference picture: frame 3 gives 5,
  // then 6. A change of nal_ref_idc starts a picture only if one of the two is zero, so 1 to 2
  // does not. Going from frame 3 back to 1 wraps at 16, giving 2 * (16 + 1) = 34.
  ExpectPictures({.pic_order_cnt_type = 2}, {{5, 1, 0, 0, 'f', true, 0},
                                             {5, 1, 0, 1, 'f', true, 0},
                                             {1, 0, 3, 0, 'f', true, 5},
                                             {1, 1, 3, 0, 'f', true, 6},
                                             {1, 2, 3, 0, 'f', false, 6},
                                             {1, 1, 1, 0, 'f', true, 34},
                                             {5, 1, 0, 0, 'f', true, 0}});
}

TEST(H264Pictures, OrderSumsAWholeCycleOfOffsets) {
  H264OrderParameters cycle{.log2_max_frame_num_minus4 = 12,
                            .pic_order_cnt_type = 1,
                            .offset_for_non_ref_pic = -1,
                            .offset_for_top_to_bottom_field = 7,
                            .num_ref_frames_in_pic_order_cnt_cycle = 255};
  // 64 bits wide, because the sums below pass the 32-bit range. Non-reference frame 300 counts 299
  // steps, one whole cycle of 255 and 44 more, then adds -1. The offset of 7 shows only in the
  // bottom field, as a frame takes the lower order of its two fields.
  constexpr int64_t kStep = INT32_MAX;
  cycle.offset_for_ref_frame.fill(kStep);
  ExpectPictures(cycle, {{5, 1, 0, 0, 'f', true, 0},
                         {1, 1, 200, 0, 'f', true, 200 * kStep},
                         {1, 0, 300, 0, 'f', true, 299 * kStep - 1},
                         {1, 1, 600, 0, 'b', true, 600 * kStep + 7}});
}

TEST(H264Pictures, ForcingAndOutputOrder) {
  const auto sps = Parsed<H264HdrSeqParSet>(Sps());
  const auto pps = Parsed<H264HdrPictParSet>(Pps());
  H264HdrSlice slice;
  H264StateSlices state;
  std::vector<int32_t> order;
  for (const Bytes& unit : {IdrSlice(), PSlice(4), PSlice(8), IdrSlice(), PSlice(4)}) {
    ASSERT_TRUE(Parses(slice, unit, sps, pps));
    order.push_back(state.ComputeOutputOrder(slice));
  }
  // The second IDR slice restarts the picture order at 0, but the output order must keep rising,
  // so it gets 16 and the P slice after it 20.
  EXPECT_EQ(order, (std::vector{0, 4, 8, 16, 20}));
  state.ForceNewPicture();
  // A slice compared with itself is no new picture, so only the forcing makes this true, and the
  // first call uses it up.
  EXPECT_TRUE(state.TestSlice(slice, slice));
  EXPECT_FALSE(state.TestSlice(slice, slice));
}

class H264Prefixed : public testing::Test, protected SPL::StreamStateListener {
 protected:
  using Positions = std::vector<uint64_t>;

  H264Prefixed() { processor_.GetStream().AddListener(this); }

  /// Where the reported units lie in the payload.
  Positions Push(const Bytes& payload, bool unit_start = true, bool discontinuity = false) {
    // Process takes discontinuity before unit_start, the reverse of Push. Both are bool, so the
    // compiler won't notice a swap.
    accepted_ = processor_.Process(0, payload.data(), payload.size(), discontinuity, unit_start);
    return std::exchange(positions_, {});
  }

  void OnStateChanged(SPL::StreamStateHelper* stream) override {
    // A position is that of the length prefix, not of the unit header behind it.
    positions_.push_back(stream->GetCurrentItem()->GetPosition());
  }

  H264ParserProcessorNALU processor_;
  Positions positions_;
  bool accepted_ = false;
  const Bytes delimiter_ = Hex("00 00 00 02 09 F0");
};

TEST_F(H264Prefixed, UsesTheLengthSizeOfTheConfiguration) {
  const auto bare = [](const Bytes& unit) { return Bytes(unit.begin() + 4, unit.end()); };
  SPL_MPEG4::MPEG4ConfigAVCSpecific config;
  H264StreamDescriptor descriptor;
  EXPECT_FALSE(descriptor.SetAVCDecoderConfig(config));
  config.sequenceParameterSets = {bare(Sps())};
  config.pictureParameterSets = {bare(Pps())};
  // A length size of 3 is left out because the AVC configuration record doesn't allow it.
  for (const int size : {1, 2, 4}) {
    config.lengthSizeMinusOne = size - 1;
    ASSERT_TRUE(descriptor.SetAVCDecoderConfig(config));
    EXPECT_EQ(DataOf(descriptor), BitPacker().Sized(8 * size, bare(Sps())).Sized(8 * size, bare(Pps())).bytes());
    processor_.GetConsumer().SetStreamDescriptor(descriptor);
    const Bytes payload = BitPacker().Sized(8 * size, Hex("09 F0")).Sized(8 * size, bare(IdrSlice())).bytes();
    // The second prefix follows the first one and its two-byte unit: with a size of 2 it lies at
    // 4.
    EXPECT_EQ(Push(payload), (Positions{0, size + 2U}));
  }
}

TEST_F(H264Prefixed, PassesOverTheRestOfACutUnitUnlessDataWereLost) {
  // The prefix announces 62 bytes and two are present, so 60 are outstanding. The next two
  // payloads bring 30 each, and the delimiter is then found at 30.
  const Bytes cut = Hex("00 00 00 3E 09 F0");
  EXPECT_EQ(Push(cut), Positions{0});
  EXPECT_EQ(Push(Bytes(30, 9), false), Positions{});
  EXPECT_EQ(Push(Join({Bytes(30, 9), delimiter_}), false), Positions{30});
  EXPECT_TRUE(accepted_);
  // Nothing is outstanding now, so a payload that doesn't start a unit has nothing to continue and
  // is refused.
  EXPECT_EQ(Push(delimiter_, false), Positions{});
  EXPECT_FALSE(accepted_);

  Push(cut);
  EXPECT_EQ(Push(delimiter_, true, true), Positions{0});
  Push(cut);
  processor_.Reset();
  EXPECT_EQ(Push(delimiter_), Positions{0});
}

TEST_F(H264Prefixed, SurvivesBadLengths) {
  // FFFFFFFC plus its 4 prefix bytes wraps to 0 in 32 bits. 000F423D makes 1000001 bytes with the
  // prefix, one more than the length accepted at the end of this test. The last two are a cut
  // prefix and an empty unit.
  for (const char* bad : {"FF FF FF FC 09 F0", "00 0F 42 3D 09 F0", "00 00 00", "00 00 00 00"}) {
    EXPECT_EQ(Push(Join({delimiter_, Hex(bad)})), Positions{0}) << bad;
  }
  EXPECT_EQ(Push(Join({Hex("00 00 00 00"), delimiter_})), Positions{4});
  EXPECT_EQ(Push(Hex("00 0F 42 3C 09 F0")), Positions{0});
}

}  // namespace
}  // namespace SPL_H264
