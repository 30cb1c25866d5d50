// H.264 syntax that x264 does not write, and damaged headers.
#include <gtest/gtest.h>

#include "platform/start_code.h"
#include "spl/h264/annex_b.h"
#include "spl/h264/consumer.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/h264/units.h"

namespace SPL_H264 {
namespace {

TEST(H264NalUnit, AcceptsOnlyAssignedTypesBehindAStartCode) {
  EXPECT_EQ(Parsed<H264HdrNU>(Hex("00 00 00 01 67")).start_code_length, 4);
  EXPECT_EQ(Parsed<H264HdrNU>(Hex("00 00 01 75")).start_code_length, 3);
  // In turn: the forbidden bit set, type 0, type 22, no start code, a start code without a unit
  // behind it, nothing at all. The 75 above is type 21, the highest of the accepted ones tried.
  for (const char* bad : {"00 00 01 E7", "00 00 01 60", "00 00 01 76", "00 00 02 67", "00 00 00 01", ""}) {
    H264HdrNU unit;
    EXPECT_FALSE(Parses(unit, Hex(bad))) << bad;
  }
}

TEST(H264Sps, FrameDurationComesFromPlausibleTimingElseFromTheHeight) {
  // Two ticks make a frame: 2 * 1001 / 60000 s is 333666 units of 100 ns. A frame of 400 s, a time
  // scale of 0 and a tick count whose double overflows 32 bits give way to the guess from the
  // height: 400000 for 576 and 288 lines, 333333 for 1088.
  const std::pair<Bytes, uint32_t> cases[] = {{TimedSps(1001, 60000), 333666},
                                              {TimedSps(1, 50), 400000},
                                              {TimedSps(200, 1), 333333},
                                              {TimedSps(1, 0), 333333},
                                              {TimedSps(0x80000000, 3), 333333},
                                              {Sps(0, 576), 400000},
                                              {Sps(0, 288), 400000},
                                              {Sps(0, 1088), 333333}};
  for (const auto& [unit, duration] : cases) EXPECT_EQ(Parsed<H264HdrSeqParSet>(unit).GetFrameDuration(), duration);
}

TEST(H264Sps, KeepsItsHrdAtItsExactLength) {
  const auto sps = Parsed<H264HdrSeqParSet>(TimedSps());
  EXPECT_EQ(sps.GetBitRate(), 100U << 8);
  // This flag lies behind the HRD, so it is right only if the HRD was read at its exact length.
  EXPECT_TRUE(sps.pic_struct_present_flag);
  EXPECT_EQ(sps.GetPicStructDuration(5), 600000);
  EXPECT_EQ(sps.GetPicStructDuration(17), 0);
}

TEST(H264Sps, TruncationFailsItOrDropsWholeGroups) {
  const Bytes whole = TimedSps();
  // The shortest size that holds everything up to and including the VUI flag. From there on the
  // SPS counts as valid, whatever the VUI loses.
  const size_t through_vui_flag = 5 + BeforeVui().Flag(1).bytes().size();
  for (size_t size = 0; size < whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + size);
    // The cut has to act in the same way whether the data end there or other units follow, whose
    // bytes must not be read as the rest of the VUI.
    for (const Bytes& unit : {cut, Join({cut, IdrSlice(), Pps(), Pps()})}) {
      auto sps = Parsed<H264HdrSeqParSet>(whole);
      ASSERT_EQ(Parses(sps, unit), size >= through_vui_flag) << size;
      if (!sps.IsValid()) continue;
      // A group is whole or absent: a flag that is still set promises values that were really
      // read.
      EXPECT_TRUE(!sps.timing_info_present_flag || sps.time_scale == 50) << size;
      EXPECT_TRUE(!sps.nal_hrd_parameters_present_flag || sps.nal_hrd.time_offset_length == 6) << size;
    }
  }
}

TEST(H264Sps, LimitsCodedCounts) {
  const auto cycle = [](uint32_t length) {
    // The 40 is far above what the standard allows; the parser caps it at 28, for 32 bits, instead
    // of refusing the SPS.
    BitPacker bits = SpsOpening().Ue(40).Ue(1).Flag(0).Se(-1).Se(1).Ue(length);
    for (uint32_t i = 0; i < length; ++i) bits.Se(i);
    return NalUnit("67", WithSize(bits).Flag(0));
  };
  auto sps = Parsed<H264HdrSeqParSet>(cycle(255));
  EXPECT_EQ(sps.log2_max_frame_num_minus4, 28U);
  EXPECT_EQ(sps.offset_for_ref_frame[254], 254);
  EXPECT_EQ(sps.GetCodedWidth(), 320U);
  EXPECT_FALSE(Parses(sps, cycle(256)));
  EXPECT_TRUE(Parses(sps, NalUnit("67", WithSize(SpsOpening().Ue(0).Ue(0).Ue(12)).Flag(0))));
  EXPECT_FALSE(Parses(sps, NalUnit("67", WithSize(SpsOpening().Ue(0).Ue(0).Ue(13)).Flag(0))));
  EXPECT_FALSE(Parses(sps, NalUnit("67", WithSize(SpsOpening().Ue(0).Ue(3)).Flag(0))));

  // 33 schedules, one above the limit. The 40 bytes behind the count are enough to read them all,
  // so it is the count that makes the HRD fail, while the SPS stays valid.
  BitPacker schedules = BeforeVui().Flag(1).Bits(5, 0).Flag(1).Ue(32).Raw(Bytes(40, 0xFF));
  EXPECT_FALSE(Parsed<H264HdrSeqParSet>(NalUnit("67", schedules)).nal_hrd_parameters_present_flag);
}

// The slices of other video pass for an SPS as long as nothing refuses values that ISO/IEC 14496-10 does not define.
TEST(H264Sps, RefusesValuesThatNoProfileOrLevelDefines) {
  const auto sps = [](uint8_t profile, uint8_t level, uint32_t id = 0) {
    return BitPacker().Bits(8, profile).Bits(8, 0).Bits(8, level).Ue(id);
  };
  /// chroma_format_idc and both bit depths, of the profiles that code them.
  const auto chroma = [&](uint32_t format, uint32_t luma_minus8, uint32_t chroma_minus8) {
    BitPacker bits = sps(244, 51).Ue(format);
    if (format == 3) bits.Flag(0);
    return bits.Ue(luma_minus8).Ue(chroma_minus8).Flag(0).Flag(0);
  };
  // Bit depths are coded less 8, so 6 stands for 14 bits and 7 for 15. BeforeVui() completes the
  // openings in the same way, which leaves the opening to decide.
  const std::tuple<const char*, BitPacker, bool> cases[] = {
      {"Baseline, level 1b", sps(66, 11), true},
      {"High, level 1b", sps(100, 9).Ue(1).Ue(0).Ue(0).Flag(0).Flag(0), true},
      {"Extended, level 6.2", sps(88, 62), true},
      {"Multiview Depth High", sps(139, 40), true},
      {"profile 27", sps(27, 40), false},
      {"profile 0", sps(0, 40), false},
      {"level 182", sps(77, 182), false},
      {"level 0", sps(77, 0), false},
      {"level 14", sps(77, 14), false},
      {"seq_parameter_set_id 31", sps(77, 40, 31), true},
      {"seq_parameter_set_id 32", sps(77, 40, 32), false},
      {"4:4:4 at 14 bits", chroma(3, 6, 6), true},
      {"chroma_format_idc 4", chroma(4, 0, 0), false},
      {"luma of 15 bits", chroma(1, 7, 0), false},
      {"chroma of 15 bits", chroma(1, 0, 7), false},
  };
  for (const auto& [name, opening, valid] : cases) {
    H264HdrSeqParSet parsed;
    EXPECT_EQ(Parses(parsed, NalUnit("67", BeforeVui(opening).Flag(0))), valid) << name;
  }
}

TEST(H264Sps, StoresScalingListsColumnByColumn) {
  BitPacker bits = SpsOpening(100).Ue(1).Ue(0).Ue(0).Flag(0).Flag(1).Flag(1);
  for (int i = 0; i < 16; ++i) bits.Se(1);
  // List values are coded as differences, starting from 8: the ones above give 9 to 24, and -8
  // gives 0, which selects the default for list 1. Four lists are absent, then the first 8x8 list
  // begins and the data end.
  bits.Flag(1).Se(-8).Bits(4, 0).Flag(1);
  H264HdrSeqParSet sps;
  EXPECT_FALSE(Parses(sps, NalUnit("67", bits)));
  EXPECT_EQ(sps.use_default_scaling_matrix_flag[6], 0xFF);

  for (int i = 0; i < 64; ++i) bits.Se(1);
  ASSERT_TRUE(Parses(sps, NalUnit("67", BeforeVui(bits.Flag(0)).Flag(0))));
  int16_t expected = 9;
  // The zigzag scan goes right first, then down and left. Stored by columns, the second value, 10,
  // from column 1 of row 0 lands at index 4 and not at 1.
  for (int position : {0, 4, 1, 2, 5, 8, 12, 9, 6, 3, 7, 10, 13, 14, 11, 15}) {
    EXPECT_EQ(sps.scaling_list_4x4[0][position], expected++);
  }
  expected = 9;
  for (int position : {0, 8, 1, 2, 9, 16, 24, 17, 10, 3}) EXPECT_EQ(sps.scaling_list_8x8[0][position], expected++);
  EXPECT_EQ(sps.use_default_scaling_matrix_flag[0], 0);
  EXPECT_EQ(sps.use_default_scaling_matrix_flag[1], 1);
  EXPECT_EQ(sps.GetCodedHeight(), 240U);
}

TEST(H264Pps, ReadsPastEveryKindOfSliceGroupMap) {
  const auto groups = [](uint32_t count) { return BitPacker().Ue(0).Ue(0).Bits(2, 0).Ue(count - 1); };
  // By map type: 0 has a run length for each group, 1 nothing more, 2 two corners for each group
  // but the last, 4 a direction and a rate, 6 an id for each map unit. Five groups need ids of 3
  // bits, so 3 + 1 units make 12 bits.
  for (const BitPacker& map : {groups(2).Ue(0).Ue(7).Ue(9), groups(8).Ue(1), groups(2).Ue(2).Ue(3).Ue(4),
                               groups(2).Ue(4).Flag(1).Ue(6), groups(5).Ue(6).Ue(3).Bits(12, 0x924)}) {
    // The offset follows the map, so -3 comes out only if the map was passed to the exact bit.
    EXPECT_EQ(Parsed<H264HdrPictParSet>(NalUnit("68", WithPpsTail(map))).chroma_qp_index_offset, -3);
  }
  H264HdrPictParSet pps;
  EXPECT_FALSE(Parses(pps, NalUnit("68", WithPpsTail(groups(9).Ue(1)))));
  EXPECT_FALSE(Parses(pps, NalUnit("68", WithPpsTail(groups(2).Ue(6).Ue(0xFFFFFFFE)))));
  EXPECT_FALSE(Parses(pps, Join({Hex("00 00 01 68 CE"), IdrSlice()})));
}

TEST(H264Pps, TellsItsStopBitFromMoreData) {
  for (const Bytes& next : {Bytes(), Hex("00 00 01 65 88"), Hex("00 00 00 00 01 65")}) {
    EXPECT_FALSE(Parsed<H264HdrPictParSet>(Join({Pps(), next})).more_rbsp_data);
    for (bool transform_8x8 : {false, true}) {
      // Se(0) is a single 1, which is also what a stop bit looks like; the parser has to look for
      // the last 1 before the next unit and its zeros.
      const Bytes unit = NalUnit("68", PpsBits().Flag(transform_8x8).Flag(0).Se(0));
      EXPECT_TRUE(Parsed<H264HdrPictParSet>(Join({unit, next})).more_rbsp_data);
    }
  }
}

TEST(H264Slice, RefusesUnknownTypesAndMissingParameterSets) {
  const auto sps = Parsed<H264HdrSeqParSet>(Sps());
  const auto pps = Parsed<H264HdrPictParSet>(Pps());
  H264HdrSlice slice;
  // 258 would become the valid type 2 if it were cut to 8 bits before the check.
  for (uint32_t type : {10, 258}) EXPECT_FALSE(Parses(slice, NalUnit("41", BitPacker().Ue(0).Ue(type)), sps, pps));
  EXPECT_FALSE(Parses(slice, IdrSlice(), H264HdrSeqParSet(), pps));
  EXPECT_FALSE(Parses(slice, Sps(), sps, pps));
  ASSERT_TRUE(Parses(slice, IdrSlice(), sps, pps));
  EXPECT_TRUE(slice.IsIntraSlice() && slice.IsRandomAccess() && !slice.IsPSlice() && !slice.IsBSlice());
}

TEST(H264Sei, PicStructGivesTheDuration) {
  const auto sps = Parsed<H264HdrSeqParSet>(TimedSps());
  const auto timing = [](int pic_struct) { return Sei(1, BitPacker().Bits(16, 0).Bits(4, pic_struct).Bits(3, 0)); };
  H264HdrSEI sei;
  // pic_struct, number of timestamps, duration in frames. One field is half a frame and three
  // fields are 1.5; 7 and 8 show the frame two and three times; 9 is not assigned and falls back
  // to one frame without timestamps.
  const std::tuple<int, uint32_t, float> cases[] = {{1, 1, 0.5}, {3, 2, 1}, {5, 3, 1.5},
                                                    {7, 2, 2},   {8, 3, 3}, {9, 0, 1}};
  for (const auto& [pic_struct, timestamps, factor] : cases) {
    ASSERT_TRUE(Parses(sei, timing(pic_struct), sps));
    EXPECT_EQ(sei.pic_timing.NumClockTS, timestamps);
    EXPECT_EQ(sei.pic_timing.duration_factor, factor);
  }
  // Without an SPS the lengths of the delays are unknown. The message is noted but not decoded,
  // and the 9 of the last case must not remain.
  ASSERT_TRUE(Parses(sei, timing(5), H264HdrSeqParSet()));
  EXPECT_TRUE(sei.HasPayloadType(kSeiPicTiming));
  EXPECT_FALSE(sei.pic_timing.present);
  EXPECT_EQ(sei.pic_timing.pic_struct, -1);
}

TEST(H264Sei, ReadsClockTimestampsAndShortBufferingPeriods) {
  const auto sps = Parsed<H264HdrSeqParSet>(TimedSps());
  BitPacker bits = BitPacker().Bits(16, 0).Bits(4, 3);
  // A full timestamp has seconds, minutes and hours without flags. The next one has flags: seconds
  // 30, then no minutes, and so no flag for hours. Both end in an offset of 6 bits, the length
  // that the HRD gives.
  bits.Flag(1).Bits(8, 0).Flag(1).Bits(2, 0).Bits(8, 24).Bits(6, 59).Bits(6, 58).Bits(5, 23).Bits(6, 9);
  bits.Flag(1).Bits(8, 0).Flag(0).Bits(2, 0).Bits(8, 1).Flag(1).Bits(6, 30).Flag(0).Bits(6, 11);
  H264HdrSEI sei;
  ASSERT_TRUE(Parses(sei, Sei(1, bits), sps));
  const auto& stamps = sei.pic_timing.clock_timestamps;
  EXPECT_EQ(std::tuple(stamps[0].hours_value, stamps[0].minutes_value, stamps[0].time_offset), std::tuple(23, 58, 9U));
  EXPECT_EQ(std::tuple(stamps[1].seconds_value, stamps[1].time_offset), std::tuple(30, 11U));

  ASSERT_TRUE(Parses(sei, Sei(0, BitPacker().Ue(0).Bits(8, 77).Bits(8, 5)), sps));
  // The offset is missing here. The message passes, but the 77 of the whole one stays.
  ASSERT_TRUE(Parses(sei, Sei(0, BitPacker().Ue(0).Bits(8, 1)), sps));
  EXPECT_EQ(sei.buffering_period.nal.initial_cpb_removal_delay[0], 77U);
}

TEST(H264Sei, WalksItsMessages) {
  // FF adds 255 to the type and goes on, so FF 2D is type 300. A unit with only that unknown type
  // is refused, but 515 in front of a known type is stepped over. A size counts bytes without
  // emulation prevention: 00 00 03 01 02 makes 4. A payload that runs into the next unit, an empty
  // one and a type that never ends are refused.
  const std::tuple<const char*, bool, uint32_t> cases[] = {
      {"2D 01 00 80", true, 45},
      {"FF 2D 01 00 80", false, 45},
      {"FF FF 05 01 00 06 01 C0 80", true, 6},
      {"03 04 00 00 03 01 02 06 01 C0 80", true, 6},
      {"06 05 C0 80 00 00 01 65 88 84", false, 0},
      {"06 00 80", false, 0},
      {"FF FF", false, 0},
  };
  for (const auto& [messages, valid, type] : cases) {
    H264HdrSEI sei;
    EXPECT_EQ(Parses(sei, Join({Hex("00 00 01 06"), Hex(messages)}), H264HdrSeqParSet()), valid) << messages;
    EXPECT_EQ(sei.HasPayloadType(type), valid) << messages;
  }
}

TEST(H264Sei, DecodesTheRarerPayloads) {
  H264HdrSEI sei;
  const auto read = [&](uint8_t type, const BitPacker& bits) {
    EXPECT_TRUE(Parses(sei, Sei(type, bits), H264HdrSeqParSet()));
  };
  read(2, BitPacker().Ue(1).Flag(0).Ue(0).Se(-1).Se(2).Se(-3).Se(4).Ue(5));
  // Announces four rectangles and brings none, so the values of the message before it have to
  // stay. The coded order is left, right, top, bottom, while PictureRect has top in second place.
  read(2, BitPacker().Ue(2).Flag(0).Ue(3));
  EXPECT_EQ(sei.pan_scan_rect.offsets[0], (PictureRect{-1, -3, 2, 4}));
  EXPECT_EQ(sei.pan_scan_rect.pan_scan_rect_repetition_period, 5U);
  read(4, BitPacker().Raw(Hex("FF 07 01 02 2A")));
  EXPECT_EQ(sei.user_data_registered.itu_t_t35_country_code_extension_byte, 7);
  EXPECT_EQ(sei.user_data_registered.last_payload_byte, 0x2A);
  read(9, BitPacker().Flag(1).Ue(1).Ue(4).Ue(9));
  EXPECT_EQ(sei.scene_info.second_scene_id, 9U);
  read(32, BitPacker().Ue(1).Bits(3, 1).Bits(16, 2).Bits(3, 5).Bits(16, 0xBEEF));
  EXPECT_EQ(sei.quality_layer_integrity_check.quality_layer_crc[1], 0xBEEF);

  // A layer with every optional part, then one with none.
  BitPacker layers = BitPacker().Bits(3, 0).Ue(1).Ue(0).Bits(17, 0).Ones(14);
  layers.Bits(24, 0x53001E).Bits(64, 1).Bits(2, 1).Bits(16, 6400).Ue(19).Ue(14).Ue(0).Flag(0).Bits(64, 240).Ue(3);
  layers.Flag(0).Ue(0).Ue(1).Ue(2).Ue(3).Ue(1).Ue(4).Ue(0).Ue(1).Ue(0).Ue(2).Ue(0).Ue(3).Ones(7);
  layers.Ue(1).Flag(0).Flag(1).Bits(24, 1).Bits(16, 2).Bits(16, 777);
  read(24, layers.Ue(6).Bits(17, 2).Bits(13, 1).Ue(4).Ue(5));
  EXPECT_EQ(sei.scalability_info.layers[0].avg_frm_rate, 6400);
  // Lies at the end of the first layer, so it and the second layer's values are right only if the
  // optional parts were read exactly.
  EXPECT_EQ(sei.scalability_info.layers[0].rewriting_max_bitrate, 777);
  EXPECT_EQ(sei.scalability_info.layers[1].temporal_id, 2);
  EXPECT_EQ(sei.scalability_info.layers[1].parameter_sets_info_src_layer_id_delta, 5U);
}

TEST(H264Bytes, CopiesStopWhereTheyShould) {
  const Bytes source = Hex("11 00 00 03 00 00 03 80 00 00 01 65 00 00 03");
  Bytes target(source.size());
  // The last 03 stays, as nothing follows it, and the start code in the middle does not stop this
  // function.
  target.resize(H264HdrSEI::RemoveEmulationPrevention(source.data(), source.size(), target.data()));
  EXPECT_EQ(target, Hex("11 00 00 00 00 80 00 00 01 65 00 00 03"));
  // Counts the bytes in front of the 80 that holds the stop bit, the 03s included, and does not go
  // past the start code.
  EXPECT_EQ(H264HdrSEI::GetRbspLength(source.data(), source.size()), 7U);

  target.assign(10, 0xEE);
  EXPECT_EQ(RemoveEmulationPreventionUntilStartCode(source.data(), source.size(), target.data()), 12U);
  EXPECT_EQ(target, Hex("11 00 00 00 00 80 00 00 01 EE"));
  target.assign(3, 0xEE);
  // Six bytes are taken and two written, so a target of three is large enough.
  EXPECT_EQ(CopyAllButLastFour(source.data(), source.size(), target.data(), 6), 6U);
  EXPECT_EQ(target, Hex("11 00 EE"));
}

BitPacker SubsetSps(uint8_t profile) { return BeforeVui(SpsOpening(profile).Ue(1).Ue(0).Ue(0).Bits(2, 0)).Flag(0); }

/// Up to svc_vui_parameters_present_flag, with reference-layer offsets.
BitPacker SvcSps() {
  return SubsetSps(83).Flag(1).Bits(2, 1).Flag(1).Bits(2, 2).Flag(0).Bits(2, 1).Se(1).Se(2).Se(3).Se(-4).Ones(3);
}

TEST(H264SubsetSps, ReadsTheExtensionOfItsProfile) {
  BitPacker bits = SvcSps().Flag(1).Ue(20);
  // The 10 bits end in the 3-bit temporal id, so entry i has i % 8. Only 16 of the 21 entries have
  // a place; the rest are still read, and slot 15 ends up with the last one, 20 % 8 = 4.
  for (int i = 0; i <= 20; ++i) bits = WithHrd(bits.Bits(10, i).Flag(0).Flag(1)).Flag(0).Flag(0).Flag(1);
  auto set = Parsed<H264HdrSubSetSPS>(NalUnit("6F", bits));
  EXPECT_EQ(set.svc.seq_scaled_ref_layer_bottom_offset, -4);
  EXPECT_EQ(set.vui_entries[14].vui_ext_temporal_id, 14 % 8);
  EXPECT_EQ(set.vui_entries[15].vui_ext_temporal_id, 20 % 8);
  EXPECT_EQ(set.vui_entries[15].nal_hrd.time_offset_length, 6U);

  EXPECT_FALSE(Parses(set, NalUnit("6F", SvcSps().Flag(1).Ue(1024).Raw(Bytes(2000, 0x80)))));
  EXPECT_FALSE(Parses(set, NalUnit("6F", SvcSps().Flag(1).Ue(3))));
  EXPECT_EQ(Parsed<H264HdrSubSetSPS>(NalUnit("6F", SubsetSps(118).Flag(1).Ue(2))).num_views_minus1, 2U);
}

TEST(H264SliceExtension, NeedsItsSubsetSpsAndTheSvcFlag) {
  const auto header = [](bool svc) { return BitPacker().Flag(svc).Flag(1).Bits(7, 0).Bits(3, 2).Bits(12, 3); };
  const auto slice = [&](bool svc) { return NalUnit("74", header(svc).Ue(0).Ue(2).Ue(0).Bits(4, 0).Ue(9).Bits(4, 6)); };
  H264ParserConsumer consumer;
  ASSERT_TRUE(Consume(consumer, Sps()) && Consume(consumer, Pps()));
  EXPECT_EQ(Consume(consumer, NalUnit("6E", header(true)))->As<H264HdrNalPrev>()->GetHeader()->dependency_id, 2);
  EXPECT_FALSE(Consume(consumer, slice(true)));
  ASSERT_TRUE(Consume(consumer, NalUnit("6F", SvcSps().Flag(0))));
  EXPECT_FALSE(Consume(consumer, slice(false)));

  SPL::BaseEvent* event = Consume(consumer, slice(true));
  ASSERT_TRUE(event);
  const H264HdrSlice& inner = event->As<H264HdrSliceExt>()->GetHeader()->slice;
  EXPECT_TRUE(inner.IsValid() && inner.IsIDR());
  // idr_pic_id is coded only in IDR slices. The unit type is 20, so the flag in the extension has
  // to tell; without it, the bits of the 9 would be read as the order count.
  EXPECT_EQ(std::tuple(inner.idr_pic_id, inner.pic_order_cnt_lsb), std::tuple(9U, 6U));
}

// What a probe keeps of a large picture: each slice longer than its head keeps that head and its last bytes, and the
// units, their headers and their start codes stay as they were, also where a zero or an emulation-prevention byte
// lies at the cut, where trailing zeros lead up to a 4-byte start code, and where the data end inside a start code.
TEST(H264Slices, ShortenedKeepTheirUnitsHeadsAndEnds) {
  constexpr uint32_t kHead = H264StreamDescriptor::kSliceHeadBytes;
  // Zeros stand alone among bytes from hex 40 to 7C, so no start code arises by accident inside a
  // unit.
  const auto unit = [](uint8_t header, size_t size, size_t zeros_at = 0) {
    Bytes bytes = {0, 0, 1, header};
    for (size_t i = 0; bytes.size() < size; ++i) bytes.push_back(i % 7 == 3 ? 0 : static_cast<uint8_t>(0x40 + i % 61));
    // 00 00 03 across the cut
    if (zeros_at != 0) std::ranges::copy(Hex("00 00 03"), bytes.begin() + static_cast<ptrdiff_t>(zeros_at));
    return bytes;
  };
  const Bytes sps = unit(0x67, 300), sei = unit(0x06, 3 * kHead);
  // Its end and the zeros at its cut would make a start code, were they joined.
  const Bytes idr = Join({unit(0x65, 3 * kHead, 3 + kHead - 2), Hex("01 22 33 44")});
  const Bytes slice = Join({unit(0x41, 2 * kHead), Bytes(9, 0)});
  const Bytes last = Join({unit(0x01, 2 * kHead), Hex("00 00")});  // the next start code comes with the next data
  const Bytes input = Join({Hex("12 34"), sps, idr, sei, slice, Hex("00 00 00 01 09 10"), last});
  const auto units = [](ByteSpan bytes) {
    std::vector<Bytes> found;  // each unit's start code and header byte, and the byte before it
    for (const uint8_t* at = bytes.data();
         (at = platform::FindStartCode(at, bytes.data() + bytes.size())) != bytes.data() + bytes.size(); at += 3) {
      // Reading one byte before the start code is possible because the input begins with two stray
      // bytes. That byte tells a 3-byte start code from a 4-byte one.
      found.push_back(Bytes(at - 1, at + 4));
    }
    return found;
  };
  Bytes shortened = input;
  std::vector<H264StreamDescriptor::Gap> gaps;
  shortened.resize(H264StreamDescriptor::ShortenSlices(shortened.data(), static_cast<uint32_t>(input.size()), gaps));
  ASSERT_EQ(gaps.size(), 3u);  // the IDR slice, the slice and the last one
  uint32_t removed = 0;
  for (const auto& [offset, count] : gaps) removed += count;
  EXPECT_EQ(shortened.size() + removed, input.size());
  EXPECT_EQ(units(shortened), units(input));
  // What lies before the first slice and the unit that is no slice stay whole.
  const size_t before_idr = 2 + sps.size();
  EXPECT_TRUE(std::ranges::equal(ByteSpan(shortened).first(before_idr + 3 + kHead),
                                 ByteSpan(input).first(before_idr + 3 + kHead)));
  EXPECT_NE(std::ranges::search(shortened, sei).begin(), shortened.end());
  // The cut passes the zeros before it, and the end is kept for the start code that it begins.
  EXPECT_EQ(gaps[0].offset, before_idr + 3 + kHead + 1);
  EXPECT_TRUE(std::ranges::equal(ByteSpan(shortened).last(4), ByteSpan(input).last(4)));
}

}  // namespace
}  // namespace SPL_H264
