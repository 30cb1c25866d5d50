// HEVC syntax that x265 does not write, damaged headers, and the rules of detection.
#include <gtest/gtest.h>

#include "spl/hevc/consumer.h"
#include "spl/hevc/stream_descriptor.h"
#include "spl/support/nal_units.h"

namespace SPL_HEVC {
namespace {

using namespace test;

/// profile_tier_level of one layer.
const Bytes kProfile = Hex("01 60 11 11 11 90 11 11 11 11 11 5D");

/// With timing when `time_scale` is not 0.
Bytes Vps(uint32_t layer_sets = 1, const char* opening = "0C 01 FF FF", uint32_t time_scale = 0) {
  // The four bytes of `opening` precede the profile: in 0C 01 FF FF both base layer flags are 1,
  // the layer and sub-layer counts less one are 0, and the last 16 bits are reserved ones. The six
  // zero bits behind the ordering info are vps_max_layer_id, so each further layer set needs just
  // one flag, which the loop adds.
  BitPacker bits = BitPacker().Raw(Hex(opening)).Raw(kProfile).Flag(1).Ue(1).Ue(0).Ue(0).Bits(6, 0).Ue(layer_sets - 1);
  for (uint32_t i = 1; i < layer_sets; ++i) bits.Flag(1);
  bits.Flag(time_scale != 0);
  if (time_scale != 0) bits.Bits(32, 1).Bits(32, time_scale).Flag(0).Ue(0);
  return NalUnit("40 01", bits.Flag(0));
}

// The defaults make a set that parses, so a test names only the fields it moves to a limit. The
// numbers are the coded ones: `log2_lsb_minus4` = 4 makes the picture order count 8 bits wide, the
// width that Trailing() writes, and `log2_ctb_above_8` = 3 gives blocks of 8 << 3 = 64 samples.
struct SpsFields {
  uint32_t id = 0;
  uint32_t width = 1920;
  uint32_t log2_lsb_minus4 = 4;
  uint32_t log2_ctb_above_8 = 3;
  uint32_t log2_min_transform_minus2 = 0;
  bool tools = false;  ///< Scaling lists and PCM.
  uint32_t short_term_sets = 2;
  uint32_t negative_pictures = 2;
  uint32_t long_term_pictures = 1;
  uint32_t schedules = 1;
  uint32_t time_scale = 25;
  Bytes opening = Join({Hex("01"), kProfile});  ///< Up to sps_seq_parameter_set_id.
};

/// With timing and a sub-picture HRD whose fields have 8 bits.
Bytes Sps(const SpsFields& f = {}) {
  BitPacker bits = BitPacker().Raw(f.opening).Ue(f.id).Ue(1).Ue(f.width).Ue(1088);
  // The conformance window cuts 8 chroma units off the right and the bottom. In 4:2:0 a unit is
  // two luma samples, so 1920x1088 is shown as 1904x1072.
  bits.Flag(1).Ue(0).Ue(8).Ue(0).Ue(8).Ue(0).Ue(0).Ue(f.log2_lsb_minus4).Flag(0).Ue(4).Ue(2).Ue(0);
  bits.Ue(0).Ue(f.log2_ctb_above_8).Ue(f.log2_min_transform_minus2).Ue(1).Ue(0).Ue(0).Flag(f.tools);
  if (f.tools) {
    bits.Flag(1);
    // 65 values are a DC value and 64 coefficients, and the largest size has only 2 matrices. The
    // first matrix of a size is written out; the others refer back to the one before.
    for (const auto& [values, matrices] : {std::pair{16, 6}, {64, 6}, {65, 6}, {65, 2}}) {
      bits.Flag(1);
      for (int i = 0; i < values; ++i) bits.Se(i % 3 - 1);
      for (int i = 1; i < matrices; ++i) bits.Flag(0).Ue(1);
    }
  }
  bits.Ones(2).Flag(f.tools);
  if (f.tools) bits.Bits(8, 0x77).Ue(0).Ue(2).Flag(0);
  bits.Ue(f.short_term_sets).Ue(f.negative_pictures).Ue(0).Ue(0).Flag(1).Ue(1).Flag(1);
  // The five bits read as 1, 01, 00: one entry used, one kept but unused, one dropped. That is one
  // entry for each of the first set's two pictures and one for the step itself, so the bits fit
  // only when `negative_pictures` is 2.
  bits.Flag(1).Flag(0).Ue(0).Bits(5, 0b10100);  // predicted from the first set
  bits.Flag(1).Ue(f.long_term_pictures).Bits(f.log2_lsb_minus4 + 5, 3).Ones(2);
  // The eight zeros leave out the VUI parts before the timing. A tick is one unit, so `time_scale`
  // is the number of ticks per second.
  bits.Flag(1).Bits(8, 0).Flag(1).Bits(32, 1).Bits(32, f.time_scale).Flag(0).Flag(1);
  // Each 7 is a length less one. The SEI payloads in ReadsOnlyItsFirstPayloadUnescaped count on
  // these 8-bit fields and must change with them.
  bits.Flag(1).Flag(0).Flag(1).Bits(8, 1).Bits(5, 7).Flag(1).Bits(5, 7).Bits(12, 0).Bits(5, 7).Bits(5, 7).Bits(5, 7);
  bits.Flag(1).Ue(0).Ue(f.schedules - 1);
  for (uint32_t i = 0; i < f.schedules; ++i) bits.Ue(9).Ue(9).Ue(9).Ue(9).Flag(0);
  return NalUnit("42 01", bits);
}

/// With dependent segments, an output flag and two extra header bits.
Bytes Pps(uint32_t id = 0, uint32_t sps_id = 0) {
  return NalUnit("44 01", BitPacker().Ue(id).Ue(sps_id).Ones(2).Bits(3, 2).Bits(2, 0));
}

// NAL type 19, an IDR picture, carries no picture order count. The second Ones(2) fills the two
// extra header bits that Pps() announces, and slice type 2 is I.
Bytes Idr(uint32_t pps_id = 0) { return NalUnit("26 01", BitPacker().Ones(2).Ue(pps_id).Ones(2).Ue(2).Flag(1)); }
Bytes Trailing() { return NalUnit("02 01", BitPacker().Flag(1).Ue(0).Ones(2).Ue(1).Flag(1).Bits(8, 1)); }
Bytes Delimiter() { return Hex("00 00 01 46 01 50"); }

HEVCHdrSPS ParsedSps(const SpsFields& fields = {}) {
  HEVCHdrSPS sps;
  EXPECT_TRUE(Parses(sps, Sps(fields)));
  return sps;
}

TEST(HevcVps, AcceptsOnlySingleLayersAndSoundCounts) {
  HEVCHdrVPS vps;
  ASSERT_TRUE(Parses(vps, Vps(1024)));
  EXPECT_EQ(vps.vps_num_hrd_parameters, 0U);
  EXPECT_FALSE(Parses(vps, Vps(1025)));
  // In turn: a base layer marked as not available, a second layer, and a 0 among the reserved
  // ones.
  for (const char* opening : {"08 01 FF FF", "0C 11 FF FF", "0C 01 FF FE"}) EXPECT_FALSE(Parses(vps, Vps(1, opening)));
  // Against the 0x40 that Vps() writes, 0xC0 sets forbidden_zero_bit and 0x41 the top bit of
  // nuh_layer_id.
  for (const uint8_t header : {0xC0, 0x41}) {
    Bytes unit = Vps();
    unit[4] = header;
    EXPECT_FALSE(Parses(vps, unit));
  }
}

TEST(HevcSps, FindsTheVuiBehindEveryOptionalPart) {
  const HEVCHdrSPS sps = ParsedSps({.tools = true, .schedules = 32});
  EXPECT_EQ(sps.GetFrameDuration(), 400000U);
  EXPECT_EQ(sps.hrd.sub_layers[0].cpb_cnt_minus1, 31U);
  EXPECT_EQ(sps.GetCroppedSize(), (SPL_H264::PictureRect{0, 0, 1904, 1072}));
  // Three splits lead from 64 to the smallest coding block of 8, and a fourth step to the smallest
  // transform of 4.
  EXPECT_EQ(std::tuple(sps.m_MaxCUWidth, sps.m_MaxCUDepth), std::tuple(64U, 4U));
  EXPECT_EQ(ParsedSps({.width = 32, .time_scale = 0}).GetFrameDuration(), 333333U);
  // The highest values accepted; the next test refuses 16, 10008 and 13 for the same fields.
  ParsedSps({.id = 15, .width = 10000, .log2_lsb_minus4 = 12});
}

TEST(HevcSps, RefusesValuesOutOfRange) {
  // The largest number that ue(v) can code. In 32 bits, adding the offset of a "minus2" field
  // wraps it to 0, so a range check on the sum alone would let it through.
  constexpr uint32_t kHuge = 0xFFFFFFFE;
  // A width of 16 fails because the window removes all 16 samples; 32 passes above. Most other
  // small values lie one past their limit, such as 65 short-term sets or 33 long-term pictures.
  const SpsFields cases[] = {{.id = 16},
                             {.width = 16},
                             {.width = 10008},
                             {.log2_lsb_minus4 = 13},
                             {.log2_ctb_above_8 = 4},
                             {.log2_ctb_above_8 = kHuge},
                             {.log2_min_transform_minus2 = kHuge},
                             {.short_term_sets = 65},
                             {.short_term_sets = kHuge},
                             {.negative_pictures = kHuge},
                             {.long_term_pictures = 33}};
  for (const SpsFields& fields : cases) {
    HEVCHdrSPS sps;
    EXPECT_FALSE(Parses(sps, Sps(fields))) << &fields - cases;
  }
}

// Decoders ignore the reserved_zero_2bits behind the sub-layer flags (ITU-T H.265, 7.4.4), so whatever they hold, the
// sub-layer level behind them is passed over.
TEST(HevcSps, PassesOverSubLayerLevelsBehindAnyReservedBits) {
  // Two sub-layers leave seven pairs of reserved bits, 14 in all. 0x2AAA puts 10 in each pair,
  // which would pass for a profile flag if the pairs were read as further sub-layers. Width and
  // height come out right only if exactly the 8-bit level is skipped.
  for (uint32_t reserved : {0x0000, 0x2AAA, 0x3FFF}) {
    const Bytes opening =
        BitPacker().Bits(8, 0b0000'001'1).Raw(kProfile).Flag(0).Flag(1).Bits(14, reserved).Bits(8, 90).bytes();
    const HEVCHdrSPS sps = ParsedSps({.opening = opening});
    EXPECT_EQ(std::tuple(sps.max_sub_layers, sps.m_pic_width_in_luma_samples, sps.m_pic_height_in_luma_samples),
              std::tuple(2, 1920, 1088))
        << reserved;
  }
}

// Decoding needs nothing of the HRD: one that a bit error has made impossible counts as absent, and the timing
// before it stays.
TEST(HevcSps, KeepsTheSetWithoutAnHrdOutOfRange) {
  const HEVCHdrSPS sps = ParsedSps({.schedules = 33});
  EXPECT_TRUE(sps.vui_parameters_present_flag && sps.vui_timing_info_present_flag);
  EXPECT_FALSE(sps.vui_hrd_parameters_present_flag);
  EXPECT_EQ(sps.GetFrameDuration(), ParsedSps().GetFrameDuration());
  EXPECT_EQ(sps.GetCroppedSize(), ParsedSps().GetCroppedSize());
}

TEST(HevcParameterSets, TruncationFailsThemOrDropsWholeGroups) {
  // The intact VPS behind the cut gives the damaged unit an end, so a parser that ran on would
  // find plausible bytes there.
  const auto cut = [](const Bytes& unit, size_t size) { return Join({{unit.begin(), unit.begin() + size}, Vps()}); };
  HEVCParserConsumer consumer;
  for (const Bytes& unit : {Vps(), Pps()}) {
    for (size_t size = 6; size < unit.size() - 1; ++size) EXPECT_FALSE(Consume(consumer, cut(unit, size))) << size;
  }
  const Bytes unit = Sps();
  // A cut may make the whole set fail. If it still parses, the timing and the HRD must each be
  // complete or absent: a time scale of 25 or no timing, a length field of 7 or a cleared 0.
  for (size_t size = 6; size < unit.size(); ++size) {
    HEVCHdrSPS sps;
    if (!Parses(sps, cut(unit, size))) continue;
    EXPECT_TRUE(sps.vui_parameters_present_flag) << size;
    EXPECT_TRUE(!sps.vui_timing_info_present_flag || sps.vui_time_scale == 25) << size;
    EXPECT_EQ(sps.hrd.dpb_output_delay_length_minus1, sps.vui_hrd_parameters_present_flag ? 7 : 0) << size;
  }
}

TEST(HevcSlice, ReadsLaterAndDependentSegments) {
  const HEVCHdrSPS sps = ParsedSps();
  HEVCHdrPPS pps;
  ASSERT_TRUE(Parses(pps, Pps()));
  HEVCHdrSlice slice;
  // A picture of 1920x1088 has 30 x 17 = 510 blocks of 64, so an address takes 9 bits and 509 is
  // the last one.
  const auto segment = [](bool dependent) { return BitPacker().Bits(2, 0).Ue(0).Flag(dependent).Bits(9, 509); };
  ASSERT_TRUE(Parses(slice, NalUnit("2A 01", segment(false).Ones(2).Ue(2).Flag(0).Bits(8, 200)), sps, pps));
  // A dependent segment stops at its address. The order count of 200 checked below must survive
  // from the segment parsed before into the same `slice`, so the order of the two calls matters.
  ASSERT_TRUE(Parses(slice, NalUnit("2A 01", segment(true)), sps, pps));
  EXPECT_EQ(std::tuple(slice.slice_segment_address, slice.slice_pic_order_cnt_lsb), std::tuple(509U, 200U));
  EXPECT_TRUE(slice.IsIntra() && !slice.pic_output_flag);
  EXPECT_FALSE(Parses(slice, Idr(1), sps, pps));
}

// A VUI without a clock leaves a picture's duration to the VPS's (ITU-T H.265, 7.4.3.1 and E.3.1).
TEST(HevcSlice, LastsATickOfTheSpsElseOfTheVps) {
  // Durations are in units of 100 ns: 10,000,000 / 50 = 200,000. The SPS wins if its scale is not
  // 0, then the VPS; with neither, the default is 333,333.
  const struct {
    uint32_t sps_scale;
    uint32_t vps_scale;
    uint32_t duration;
  } cases[] = {{25, 50, 400'000}, {0, 50, 200'000}, {0, 0, 333'333}, {25, 0, 400'000}};
  for (const auto [sps_scale, vps_scale, duration] : cases) {
    SCOPED_TRACE(testing::Message() << sps_scale << " " << vps_scale);
    HEVCParserConsumer consumer;
    for (const Bytes& unit : {Vps(1, "0C 01 FF FF", vps_scale), Sps({.time_scale = sps_scale}), Pps()}) {
      ASSERT_TRUE(Consume(consumer, unit));
    }
    auto* slice = static_cast<SPL::BaseEventParser<HEVCHdrSlice>*>(Consume(consumer, Idr()));
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->GetHeader()->frame_duration, duration);
  }
}

TEST(HevcSei, ReadsOnlyItsFirstPayloadUnescaped) {
  const HEVCHdrSPS sps = ParsedSps();
  HEVCHdrSEI sei;
  const auto read = [&](uint8_t type, uint8_t size, const Bytes& payload, const char* header = "4E 01") {
    EXPECT_TRUE(Parses(sei, Join({NalUnit(header, BitPacker().Bits(8, type).Bits(8, size).Raw(payload)), Vps()}), sps));
    EXPECT_EQ(sei.payload_type, type);
  };
  // Behind the 16-byte UUID, the bytes up to FE form a big-endian -2, and 12 34 does not count.
  // One byte less in the declared size yields 0, as does a payload that ends before its declared
  // size.
  const Bytes user_data = Join({Bytes(16, 0), Hex("FF FF FF FF FF FE 12 34")});
  read(5, 24, user_data);
  EXPECT_EQ(sei.user_data_value, -2);
  read(5, 23, user_data);
  EXPECT_EQ(sei.user_data_value, 0);
  read(5, 24, Bytes(17, 0x11));
  EXPECT_EQ(sei.user_data_value, 0);

  // 0x70 starts with the bits 011, which se(v) reads as -1. The same payload in a suffix SEI is no
  // recovery point, and the 0 also shows that the earlier -1 was cleared.
  read(6, 1, Hex("70"));
  EXPECT_EQ(sei.recovery_poc_cnt, -1);
  read(6, 1, Hex("70"), "50 01");
  EXPECT_EQ(sei.recovery_poc_cnt, 0);

  // The four raw bytes are the delay, its offset, and the alternative pair that a sub-picture HRD
  // adds; 05 is the last.
  read(0, 6, BitPacker().Ue(0).Flag(0).Bits(8, 1).Raw(Hex("02 03 04 05")).bytes());
  EXPECT_EQ(sei.buffering_period.nal[0].initial_alt_cpb_removal_offset, 5U);
  // The bytes 00 00 01 have to be escaped as 00 00 03 01 in a NAL unit. Reading 1 and not 3 shows
  // that the escape byte is gone.
  read(1, 5, BitPacker().Raw(Hex("00 00 01")).Ue(3).Flag(1).Bits(8, 9).bytes());
  EXPECT_EQ(sei.pic_timing.pic_dpb_output_du_delay, 1U);
  EXPECT_EQ(sei.pic_timing.du_common_cpb_removal_delay_increment_minus1, 9U);

  // FF means that the payload type goes on in the next byte. Here it never ends, so no payload is
  // reported although parsing succeeds.
  ASSERT_TRUE(Parses(sei, Hex("00 00 01 4E 01 FF FF"), sps));
  EXPECT_EQ(sei.payload_type, kSeiNone);
}

bool Detect(HEVCDescriptor& descriptor, const std::vector<Bytes>& units) {
  const Bytes bytes = Padded(units);
  return descriptor.Detect(bytes.data(), bytes.size());
}

Bytes Times(size_t count, const Bytes& unit) { return Join(std::vector(count, unit)); }

TEST(HevcDetection, WantsParameterSetsCloseTogetherOrManySlices) {
  // Up to 4 units may stand between VPS and SPS, and 5 between SPS and PPS, and a slice must
  // follow. Without sets, 6 IDR slices among 351 suffice, while 350 slices or 5 IDR slices do not;
  // the descriptor then stays invalid. One slice with the impossible PPS id 64 spoils that count.
  const struct {
    std::vector<Bytes> units;
    bool detected, valid;
  } cases[] = {
      {{Vps(), Times(4, Delimiter()), Sps(), Times(5, Delimiter()), Pps(), Idr()}, true, true},
      {{Vps(), Times(5, Delimiter()), Sps(), Pps(), Idr()}, false, false},
      {{Vps(), Sps(), Times(6, Delimiter()), Pps(), Idr()}, false, false},
      {{Vps(), Sps({.id = 16}), Vps(), Sps(), Pps(), Idr()}, true, true},
      {{Vps(), Sps({.schedules = 33}), Pps(), Idr()}, true, true},
      {{Vps(), Sps(), Pps()}, false, false},
      {{Times(6, Idr()), Times(345, Trailing())}, true, false},
      {{Times(6, Idr()), Times(344, Trailing())}, false, false},
      {{Times(5, Idr()), Times(400, Trailing())}, false, false},
      {{Times(6, Idr()), Times(400, Trailing()), Idr(64)}, false, false},
  };
  for (const auto& c : cases) {
    HEVCDescriptor descriptor;
    EXPECT_EQ(Detect(descriptor, c.units), c.detected) << &c - cases;
    EXPECT_EQ(descriptor.IsValid(), c.valid) << &c - cases;
  }
}

TEST(HevcConsumer, ReadsSlicesOnceAllThreeSetsAreFiled) {
  const Bytes headers = Join({Vps(), Sps(), Pps(), Delimiter()});
  HEVCDescriptor descriptor;
  ASSERT_TRUE(Detect(descriptor, {Trailing(), headers, Idr()}));
  EXPECT_EQ(ToHex(descriptor.GetData()), ToHex(headers));

  HEVCParserConsumer consumer;
  // Only the VPS is lacking here, so the slice gives no event until the descriptor brings one.
  ASSERT_TRUE(Consume(consumer, Sps()) && Consume(consumer, Pps(63)));
  EXPECT_FALSE(Consume(consumer, Idr(63)));
  consumer.SetStreamDescriptor(descriptor);
  EXPECT_FALSE(Consume(consumer, Pps(64)));
  // A refused PPS must not replace the one with id 0. The copy then proves both: slice 0 uses the
  // descriptor's PPS, slice 63 the one filed before it.
  EXPECT_FALSE(Consume(consumer, Pps(0, 16)));
  HEVCParserConsumer copy = consumer;
  EXPECT_TRUE(Consume(copy, Idr(0)) && Consume(copy, Idr(63)));
}

}  // namespace
}  // namespace SPL_HEVC
