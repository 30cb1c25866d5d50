// What ffmpeg cannot judge: refusals, inferences, the decoding state and the store.
#include "bitstream/hevc/decoder_config.h"
#include "bitstream/hevc/streams.h"

namespace bitstream {
namespace {

using test::BitPacker;
using test::Bytes;
using test::Hex;
using Pocs = std::vector<int32_t>;

// For values whose sum with another count could wrap in 32 bits and slip under a limit. As
// long_term_pics it shows up in a message below as 4294967294, which is 2^32 - 2.
constexpr int64_t kHuge = kMaxUe;

// Relies on kOk being zero: any other result ends the loop and is returned. Units read before the
// failure stay in the store.
Result ReadAll(const std::vector<Bytes>& units, hevc_headers& store) {
  for (const Bytes& unit : units) {
    if (const Result result = ReadUnit(unit, store)) return result;
  }
  return kOk;
}

TEST(HevcHeaders, RefusesBadValuesAndSaysWhy) {
  // Each case overrides named fields of the packed stream and leaves the rest valid. The expected
  // text shows the failed condition with its operands' values in parentheses: with diff_cb 13 and
  // a smallest coding block of 2^3, CtbLog2SizeY is 3 + 13 = 16, one above the limit. A case with
  // neither text nor result has to be refused silently.
  const struct {
    Packed stream;
    std::string log;  ///< Its end; empty for none.
    Result result = kBadData;
  } kCases[] = {
      {{{{"vps_reserved", 0xFFFE}}}, "vps_reserved_0xffff_16bits(65534) == 0xffff(65535)"},
      {{{{"general_reserved", int64_t{1} << 32}}}, "reserved_value(4294967296) == 0(0)"},
      {{{{"alignment", 2}}}, "reserved_value(2) == 0(0)"},
      {{{{"layer_sets_minus1", 1024}}}, "vps->vps_num_layer_sets_minus1(1024) < (1023 + 1)(1024)"},
      {{{{"vps_hrds", 4}}}, "vps->vps_num_hrd_parameters(4) <= (vps->vps_num_layer_sets_minus1 + 1)(3)"},
      {{{{"cpb_cnt_minus1", 32}}}, "hrd->cpb_cnt_minus1[i](32) not in range [0(0), 31(31)]"},
      {{{{"sps_id", 16}}}, "nalu->sps_seq_parameter_set_id(16) < HEVC_SEQ_PARAMETER_SET_COUNT(16)"},
      {{{{"chroma_format", 4}}}, "sps->chroma_format_idc(4) <= 3(3)"},
      {{{{"width", 32769}}}, "sps->pic_width_in_luma_samples(32769) not in range [16(16), 32768(32768)]"},
      {{{{"crop_left", 121}}}, "sps.display_width(0) > 0(0)"},
      {{{{"crop_bottom", int64_t{1} << 31}}}, "sps.display_height(0) > 0(0)"},
      {{{{"buffering", 16}}}, "sps->sps_max_dec_pic_buffering_minus1[i](16) <= 15(15)"},
      {{{{"buffering", 4}, {"lower_buffering", 5}}}, "[i](4) >= sps.sps_max_dec_pic_buffering_minus1[i - 1](5)"},
      // H.265 orders buffering and reordering between sub-layers, but not the latency limit (7.4.3.2.1).
      {{{{"lower_buffering", 15}, {"lower_latency", 9}}}, "", kOk},
      {{{{"diff_cb", 13}}}, "CtbLog2SizeY(16) <= 15(15)"},
      {{{{"min_cb", kHuge}}}, "<= 15(15)"},
      {{{{"short_term_sets", 65}}}, "sps->num_short_term_ref_pic_sets(65) not in range [0(0), 64(64)]"},
      {{{{"negative_pics", 15}}}, "[sps->sps_max_sub_layers_minus1] - rps->num_negative_pics(0)]"},
      {{{{"delta_poc", 32768}}}, "rps->delta_poc_s0_minus1[i](32768) not in range [0(0), (1 << 15) - 1(32767)]"},
      // H.265 bounds abs_delta_rps_minus1 by 2^15 - 1 (7.4.8), but nothing here depends on that.
      {{{{"abs_delta_rps", 32768}}}, "", kOk},
      {{{{"abs_delta_rps", kHuge}}}, "", kOk},
      {{{{"long_term_in_sps", 33}}}, "sps->num_long_term_ref_pics_sps(33) not in range [0(0), 32(32)]"},
      {{{{"sps_extensions", 0b1100}}}, "", kNotImplemented},
      {{{{"palette_size", 0}}}, "h->delta_palette_max_predictor_size(2) == 0(0)"},
      {{{{"sps_palette_minus1", 7}}}, "(7) <= PaletteMaxPredictorSize(6)"},
      {{{{"palette_size", kHuge}, {"sps_palette_minus1", kHuge}}}, ""},
      {{{{"pps_id", 64}}}, "nalu->pps_pic_parameter_set_id(64) < HEVC_PIC_PARAMETER_SET_COUNT(64)"},
      {{{{"init_qp", -75}}}, "pps->init_qp_minus26(-75) not in range [-(26 + QpBdOffsetY)(-74), 25(25)]"},
      {{{{"beta", -7}}}, "pps->pps_beta_offset_div2(-7) not in range [-6(-6), 6(6)]"},
      {{{{"tile_columns_minus1", kHuge}}}, ""},
      {{{{"offset_list_minus1", 6}}}, "h->chroma_qp_offset_list_len_minus1(6) not in range [0(0), 5(5)]"},
      {{{{"pps_extensions", 0b1011}}}, "", kNotImplemented},
      {{{{"pps_palette", kHuge}}}, ""},
      {{{{"palette_depth", 9}}}, "h->luma_bit_depth_entry_minus8(9) <= 8(8)"},
      {{{{"active_vps", 0}}}, "(uintptr_t)(vps)(0) != 0(0)"},
      {{{{"sps_ids_minus1", 15}}}, "", kOk},
      {{{{"sps_ids_minus1", 16}}}, "(16) < HEVC_SEQ_PARAMETER_SET_COUNT(16)"},
      {{{{"period_sps", 15}}}, "(uintptr_t)(sps)(0) != 0(0)"},
      {{{{"pic_struct", 13}}}, "p->pic_struct(13) <= 12(12)"},
      {{{{"decoding_units_minus1", 32}}}, "(32) not in range [0(0), sps->PicSizeInCtbsY - 1(31)]"},
      {{{{"width", 32768}, {"decoding_units_minus1", 4000}}}, ""},
      {{{{"slice_pps", 4}}}, "Invalid PPS 4", kMissingParameterSet},
      {{{{"lower_buffering", 0}}}, "TwoVersionsOfCurrDecPicFlag(true) == false"},
      {{{{"long_term_sps", 4}}}, "h->num_long_term_sps(4) not in range [0(0), sps->num_long_term_ref_pics_sps(3)]"},
      {{{{"long_term_pics", 10}}}, "", kOk},
      {{{{"long_term_pics", 11}}}, "(int)TwoVersionsOfCurrDecPicFlag(10)"},
      {{{{"layer", 1}, {"long_term_pics", 11}}}, "", kOk},
      {{{{"layer", 1}, {"long_term_pics", 31}}}, "pictures(36) <= kHevcMaxPictures(16)"},
      {{{{"layer", 1}, {"long_term_pics", 32}}}, "h->num_long_term_pics(33) not in range [0(0), 32(32)]"},
      {{{{"layer", 1}, {"long_term_sps", 3}, {"long_term_pics", kHuge}}}, "(4294967294) not in range [0(0), 32(32)]"},
      {{{{"l0_minus1", 15}}}, "h->num_ref_idx_l0_active_minus1(15) not in range [0(0), 14(14)]"},
      {{{{"list_entry", 6}}}, "list_entry[i](6) < NumPicTotalCurr(6)"},
      {{{{"collocated", 2}}}, "h->collocated_ref_idx(2) < active_references(2)"},
      {{{{"entry_points", 32}}}, "h->num_entry_point_offsets(32) < sps->PicSizeInCtbsY(32)"},
      {{{{"entry_points", 31}}}, ""},
      {{{{"offset_len", 32}}}, "h->offset_len_minus1(32) not in range [0(0), 31(31)]"},
      {{{{"slice_extension", 257}}}, "(257) not in range [0(0), 256(256)]"},
      {{{{"closing_bit", 0}}}, "alignment_bit_equal_to_one(0) == 1(1)"},
      {{{{"width", 224}, {"address", 28}}}, "h->slice_segment_address(28) < sps->PicSizeInCtbsY(28)"},
      {{{{"delta_idx", kHuge}}}, ">= 0(0)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.stream.changes));
    const test::LogCapture log;
    // A fresh store for each case, so that no parameter set of an earlier one can stand in for a
    // set that was refused.
    hevc_headers store;
    EXPECT_EQ(ReadAll(c.stream.All(), store), c.result);
    const std::vector<std::string> lines = log.messages();
    // Exactly one line is wanted, so a refusal must not be logged again by the callers it passes
    // through. Accepted streams have an empty text and must log nothing.
    EXPECT_TRUE(c.log.empty() ? lines.empty() : lines.size() == 1 && lines[0].ends_with(c.log))
        << testing::PrintToString(lines);
  }
}

TEST(HevcHeaders, NegativeHrdCountsReadNoSubLayerAndNoSchedule) {
  // Two clear flags, then bits that neither call may touch. If a sub-layer or a schedule were read
  // after all, these would be consumed and bit_pos would end beyond 2.
  const Bytes bits = BitPacker().Flag(false).Flag(false).Flag(true).Bits(5, 0).bytes();
  BitstreamContext context = ReadContext(bits);
  hevc_hrd hrd;
  // The casts give 4294967294 here and 4294967295 below. Taken as unsigned loop limits they would
  // mean billions of rounds; taken as the negative numbers they came from, none.
  EXPECT_EQ(hevc_hrd_parameters_OP_READ(context, &hrd, true, static_cast<uint32_t>(-2)), kOk);
  hevc_sub_layer_hrd schedules;
  EXPECT_EQ(sub_layer_hrd_parameters_OP_READ(context, &schedules, static_cast<uint32_t>(-1), false), kOk);
  EXPECT_EQ(context.bit_pos, 2U);  // The two present flags alone.
}

TEST(HevcHeaders, ChecksTheNalUnitHeader) {
  // In turn: the forbidden top bit is set; the temporal id plus 1 is 0; a VPS of layer 5 with
  // temporal id plus 1 of 1, which passes; type 37, end of bitstream, which must be in layer 0 but
  // says 5; and type 63. The type is the first byte shifted right by one, as in 0x4a >> 1 = 37.
  for (const auto& [header, result] :
       {std::pair{"c001", kBadData}, {"4000", kBadData}, {"4029", kOk}, {"4a29", kBadData}, {"7e29", kBadData}}) {
    const Bytes unit = Hex(header);
    BitstreamContext context = ReadContext(unit);
    hevc_nalu nalu;
    EXPECT_EQ(hevc_nalu_read(context, &nalu), result) << header;
  }
}

TEST(HevcHeaders, SeeksTheStopBitBehindExtensionData) {
  // The stop bit is the last one-bit before any trailing zeros, with bit 0 the highest of a byte.
  // In 41 80 00 00 the last bit of 41 is only data, and the stop bit is the first of 80. In 0c,
  // binary 00001100, it is bit 5. A reader that is already past it, or has no data, stays where it
  // is.
  const struct {
    const char* rbsp;
    uint64_t bit;      ///< Where the reader starts in the first byte.
    size_t stop_byte;  ///< This and the next: where it must stop.
    uint64_t stop_bit;
  } kCases[] = {
      {"41 80 00 00", 3, 1, 0},
      {"0c", 0, 0, 5},
      {"0c", 6, 0, 6},           // Already behind it.
      {"ff 00 00 03", 1, 0, 7},  // An escape is not a stop bit.
      {"", 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rbsp);
    // Kept in a variable because the context points into these bytes, and the check below measures
    // the cursor from their start.
    const Bytes rbsp = Hex(c.rbsp);
    BitstreamContext context = ReadContext(rbsp);
    context.bit_pos = c.bit;
    rbsp_seek_stop_bit(context);
    EXPECT_EQ(std::pair(context.cursor - rbsp.data(), context.bit_pos), std::pair(ptrdiff_t(c.stop_byte), c.stop_bit));
  }
}

TEST(HevcHeaders, RewritesWhatFfmpegRefusesAndDropsExtensionData) {
  const Packed plain;
  const Packed inheriting{{{"cprms", 0}}};
  // Bit 32 of general_reserved is set here as well. RefusesBadValuesAndSaysWhy has it refused
  // under the default profile; under profile 11 it is accepted and must survive the rewrite.
  const Packed constrained{{{"profile", 11}, {"general_reserved", 0x100000001}, {"sub_layer_reserved", 0x100000003}}};
  const Packed extended{{{"extension_data", 5}}};
  // 0x7FFFFF00 is a multiple of 256, and scaling list coefficients are computed modulo 256. The
  // huge delta thus yields the same coefficient as the one in `plain`, and is written in that
  // short form.
  const Packed wrapping{{{"delta_coef", -9 - 0x7FFFFF00}}};
  for (const auto& [input, output] :
       {std::pair{inheriting, inheriting}, {constrained, constrained}, {extended, plain}, {wrapping, plain}}) {
    SCOPED_TRACE(testing::PrintToString(input.changes));
    hevc_headers store = input.Store();
    Bytes unit;
    // The same buffer serves all three writes, and each comparison expects a single unit, so a
    // write must replace what the buffer held.
    ASSERT_EQ(hevc_vps_write(unit, NalPrefix::kStartCode4, store.active.vps), kOk);
    EXPECT_EQ(unit, test::JoinUnits({output.Vps()}));
    ASSERT_EQ(hevc_sps_write(unit, NalPrefix::kStartCode4, store.active.sps), kOk);
    EXPECT_EQ(unit, test::JoinUnits({output.Sps()}));
    ASSERT_EQ(hevc_pps_write(unit, NalPrefix::kStartCode4, store.active.pps), kOk);
    EXPECT_EQ(unit, test::JoinUnits({output.Pps()}));
    // The stored raw bytes are those that were read, even for the inputs whose rewritten form
    // differs.
    EXPECT_EQ(store.active.vps->raw, input.Vps());
    EXPECT_EQ(store.active.sps->raw, input.Sps());
    EXPECT_EQ(store.active.pps->raw, input.Pps());
    // Must hold for every input, including `inheriting`, whose HRD syntax differs from that of the
    // others.
    EXPECT_EQ(store.active.vps->hrd_parameters.at(1).vcl_sub_layer_hrd[1].bit_rate_du_value_minus1[0], 10U);
  }
}

TEST(HevcHeaders, DerivesTheFormat) {
  const auto format = [](const Packed& stream) {
    // Copies the set, because the temporary store that owns it is gone after this statement.
    const hevc_sps sps = *stream.Store().active.sps;
    return std::vector<int64_t>{
        sps.display_width,  sps.display_height, sps.display_aspect_ratio_num, sps.display_aspect_ratio_den,
        sps.frame_rate_num, sps.frame_rate_den};
  };
  using Values = std::vector<int64_t>;
  // The aspect ratio is that of the display, not of a sample: samples of 8:9 give 240 * 8 : 120 *
  // 9 = 16:9.
  EXPECT_EQ(format({}), (Values{240, 120, 16, 9, 50, 1}));
  // With field_seq each coded picture is one field, so the height doubles to 240 and the rate
  // halves to 25. The same samples then give 240 * 8 : 240 * 9 = 8:9.
  EXPECT_EQ(format({{{"field_seq", 1}}}), (Values{240, 240, 8, 9, 25, 1}));
  // 4:2:2 has full vertical chroma resolution, so each cropping unit removes one row and not two:
  // 128 - 4 = 124 where 4:2:0 gives 128 - 8 = 120. A sample width of 0 counts as square samples,
  // hence 240:124 = 60:31.
  EXPECT_EQ(format({{{"chroma_format", 2}, {"sar_width", 0}}}), (Values{240, 124, 60, 31, 50, 1}));
  // Without VUI the samples count as square and the rate falls back to 30.
  EXPECT_EQ(format({{{"vui", 0}}}), (Values{240, 120, 2, 1, 30, 1}));
  // 0xFFFFFFF0 is exactly twice 0x7FFFFFF8: two fields and so one frame per second. Operands this
  // near to 2^32 must still reduce to 1/1.
  EXPECT_EQ(format({{{"time_scale", 0xFFFFFFF0}, {"units_in_tick", 0x7FFFFFF8}, {"field_seq", 1}}}),
            (Values{240, 240, 8, 9, 1, 1}));

  const hevc_sps sps = *Packed().Store().active.sps;
  // Both come to 25600: 100 * 256 bits per second and 200 * 128 bits.
  EXPECT_EQ(std::tuple(sps.bit_rate, sps.cpb_size, sps.cbr), std::tuple(100U << 8, 200U << 7, 1U));
  EXPECT_EQ(sps.sps_max_dec_pic_buffering_minus1[0], 15U);

  // Both source flags, progressive and interlaced, are set, and for that pair H.265 infers
  // frame_field_info_present_flag as 1. Video format 5 and matrix 2 are its codes for unspecified.
  const hevc_vui inferred = Packed{{{"vui", 0}, {"source_flags", 0b1100}}}.Store().active.sps->vui_parameters;
  EXPECT_EQ(std::tuple(inferred.video_format, inferred.matrix_coeffs, inferred.frame_field_info_present_flag),
            std::tuple(5, 2, 1));

  const test::LogCapture log;
  // min_tb 1 makes the smallest transform block 2^3, no smaller than the smallest coding block.
  // The set is still stored, but marked invalid, and validate_sps gives the particular reason.
  const hevc_sps contradictory = *Packed{{{"min_tb", 1}}}.Store().active.sps;
  EXPECT_FALSE(contradictory.valid);
  EXPECT_TRUE(log.Contains("sps->MinTbLog2SizeY(3) < sps->MinCbLog2SizeY(3)"));
  EXPECT_EQ(validate_sps(&contradictory), kHevcBadMinTransformSize);
}

TEST(HevcHeaders, StoreReplacesInPlaceAndSurvivesFailures) {
  const Packed stream;
  const test::LogCapture log;
  hevc_headers store;
  // A PPS is accepted before its SPS; only the slice that needs both fails, and without a log
  // line.
  EXPECT_EQ(ReadAll({stream.Pps(), stream.Slice()}, store), kMissingParameterSet);
  EXPECT_TRUE(store.active.pps && !store.active.sps && !store.active.current_slice && log.messages().empty());

  ASSERT_EQ(ReadAll(stream.All(), store), kOk);
  // The pointer stays in use across the next two reads. It sees the width of the good set, so
  // replacement happens in the same slot, and the refused set that follows must leave that slot as
  // it was.
  const hevc_sps* slot = store.active.sps;
  EXPECT_EQ(ReadUnit(Packed{{{"width", 512}}}.Sps(), store), kOk);
  EXPECT_EQ(ReadUnit(Packed{{{"crop_left", 500}}}.Sps(), store), kBadData);
  EXPECT_EQ(slot->pic_width_in_luma_samples, 512U);

  // This gives up what `slot` points to, so `slot` is not read any more. The store has to be empty
  // and usable again, which the last read proves.
  hevc_headers_free(store);
  EXPECT_TRUE(!store.active.sps && !store.sps_array[2] && !store.active.current_slice &&
              store.slice_pool.items.empty());
  EXPECT_EQ(ReadAll(stream.All(), store), kOk);
}

TEST(HevcSlices, DependentSegmentsInheritEvenFromAFullPool) {
  const Packed stream;
  hevc_headers store = stream.Store();
  ASSERT_EQ(ReadUnit(stream.IntraSlice(HEVC_NALU_CRA, 9), store), kOk);
  const Bytes dependent = stream.DependentSlice();
  // Ten segments more than the pool can hold. Each dependent segment takes its values from the one
  // before, so the source must outlive the moment when the pool is full and a slot is used again.
  for (size_t i = 0; i < kHevcMaxSliceSegments + 10; ++i) {
    ASSERT_EQ(ReadUnit(dependent, store), kOk);
    const hevc_slice_header& slice = *store.active.current_slice;
    ASSERT_EQ(store.active.nalu.slice_type, HEVC_SLICE_I);
    // The order count bits 9 and the offset -6 are inherited from the intra slice. The address is
    // the segment's own: 31, the last of the picture's 32 coding tree blocks.
    ASSERT_EQ(std::tuple(slice.slice_pic_order_cnt_lsb, slice.slice_beta_offset_div2, slice.slice_segment_address),
              std::tuple(9U, -6, 31U));
  }
  EXPECT_EQ(store.slice_pool.items.size(), kHevcMaxSliceSegments);
  ASSERT_EQ(ReadUnit(stream.Slice(), store), kOk);
  // The first slice of a new picture starts the pool afresh, while the items stay allocated for
  // reuse.
  EXPECT_EQ(store.slice_pool.used, 1U);
}

TEST(HevcSlices, WritingGivesTheArraysTheLengthsThatTheHeaderStates) {
  const Packed stream;
  hevc_headers store = stream.Store();
  ASSERT_EQ(ReadUnit(stream.Slice(), store), kOk);
  hevc_slice_header& slice = *store.active.current_slice;
  slice.entry_point_offset_minus1 = {7};                           // Two are stated.
  // Three surplus bytes follow the two that were read. Writing has to cut them off again, just as
  // it has to add a zero to the entry points, because the counts in the header decide what a
  // reader will expect.
  slice.slice_segment_header_extension_data_byte.resize(5, 0xEE);  // So are two.
  Bytes written;
  ASSERT_EQ(WriteNalUnit(written, NalPrefix::kStartCode4, kHevcSyntax,
                         [&](CodecPass& s) {
                           s.Raw([&] { nalu_OP(s, &slice.nalu); });
                           hevc_slice_header_OP(s, store);
                         }),
            kOk);
  EXPECT_EQ(slice.entry_point_offset_minus1, (std::vector<uint32_t>{7, 0}));
  EXPECT_EQ(slice.slice_segment_header_extension_data_byte, Hex("ab00"));
  // The four bytes skipped are the start code; ReadUnit wants the unit from its header on.
  ASSERT_EQ(ReadUnit(std::span(written).subspan(4), store), kOk);
  EXPECT_EQ(store.active.current_slice->entry_point_offset_minus1, (std::vector<uint32_t>{7, 0}));
}

// The count is completed from the last picture that anchors it. Pictures of types TRAIL_N, RASL
// and RADL and those above temporal layer 0 do not: had the TRAIL_R at 10 with temporal id 1 done
// so, the CRA picture after it would be 9 and not 25.
TEST(HevcSlices, OrderCountFollowsOnlyPicturesThatAnchorIt) {
  // With four low bits, the high part moves by 16 when the low bits drop by 8 or more, or rise by
  // more than 8. After 14, low bits 1 give 16 + 1 = 17. After 17, low bits 15 rise by 14 and give
  // 15, while 9 rises by exactly 8 and stays at 16 + 9 = 25. After an end of sequence a CRA
  // picture starts from high part 0. The last CRA picture gives 16, since the IDR picture before
  // it has already used up that restart.
  const struct {
    uint8_t type;
    uint32_t lsb;
    int32_t poc;
    uint8_t temporal_id = 0;
  } kSteps[] = {
      {HEVC_NALU_CRA, 14, 14},    {HEVC_NALU_TRAIL_R, 1, 17},         {HEVC_NALU_TRAIL_N, 15, 15},
      {HEVC_NALU_RASL_R, 10, 10}, {HEVC_NALU_TRAIL_R, 10, 10, 1},     {HEVC_NALU_CRA, 9, 25},
      {HEVC_NALU_TRAIL_R, 1, 33}, {HEVC_NALU_END_OF_SEQUENCE, 0, 33}, {HEVC_NALU_CRA, 12, 12},
      {HEVC_NALU_TRAIL_R, 2, 18}, {HEVC_NALU_BLA_N_LP, 3, 3},         {HEVC_NALU_IDR_W_RADL, 0, 0},
      {HEVC_NALU_RADL_R, 14, -2}, {HEVC_NALU_TRAIL_R, 8, 8},          {HEVC_NALU_END_OF_SEQUENCE, 0, 8},
      {HEVC_NALU_IDR_N_LP, 0, 0}, {HEVC_NALU_TRAIL_R, 8, 8},          {HEVC_NALU_CRA, 0, 16},
  };
  const Packed stream;
  hevc_headers store = stream.Store();
  for (const auto& step : kSteps) {
    ASSERT_EQ(ReadUnit(stream.IntraSlice(step.type, step.lsb, step.temporal_id), store), kOk);
    EXPECT_EQ(store.active.PicOrderCntVal, step.poc) << "step " << &step - kSteps;
  }
}

// -1 stands for the picture that fills in for a missing reference, and empty entries are left out.
// A real picture with order count -1 would look the same, so the sets checked here avoid one.
Pocs PocsOf(const HevcPictures& list, const hevc_decoder_state& state) {
  Pocs pocs;
  for (const hevc_picture* p : list) {
    if (p) pocs.push_back(p == &state.no_reference_picture ? -1 : p->PicOrderCntVal);
  }
  return pocs;
}

TEST(HevcReferences, FindsMarksAndListsPictures) {
  const Packed stream;
  hevc_headers store = stream.Store();
  hevc_headers::Active& state = store.active;
  // The decoded picture buffer holds pointers to these entries. A map keeps them in place while
  // others are inserted, which a growing vector would not.
  std::map<int32_t, hevc_picture> pictures;
  for (const int32_t poc : {99, 96, 87, 73, 59, 42, 50}) {
    state.dpb.Add(&(pictures[poc] = {.PicOrderCntVal = poc, .marking = kHevcShortTermReference}));
  }
  hevc_picture current;
  state.current_picture = &current;
  // Anchors the order count, so that the low bits of the next slice resolve to 100 = 96 + 4.
  state.prev_tid0_poc = 99;

  // At 100. The long-term cycles are 1, and then 2, none and 2 + 1; the third picture is found by its low bits.
  const test::LogCapture log;
  ASSERT_EQ(ReadUnit(stream.Slice(), store), kOk);
  // 98 is missing from the buffer, so a substitute takes its place and the later entries keep
  // their index.
  EXPECT_EQ(PocsOf(state.rps.RefPicSetStCurrBefore, state), (Pocs{99, -1}));
  EXPECT_EQ(PocsOf(state.rps.RefPicSetStFoll, state), Pocs{96});
  // From 96, the high part of 100, each cycle goes back by 16: 96 - 16 + 7 = 87, 96 - 32 + 9 = 73
  // and 96 - 48 + 11 = 59.
  EXPECT_EQ(PocsOf(state.rps.RefPicSetLtCurr, state), (Pocs{87, 73, 59}));
  // Found by its low bits, 10, which no other picture in the buffer shares.
  EXPECT_EQ(PocsOf(state.rps.RefPicSetLtFoll, state), Pocs{42});
  EXPECT_EQ(log.messages(), std::vector<std::string>{"Unintentional picture loss[1] StBefore[1]98"});
  // 50 is in no set and so loses its marking. 42 turns from short-term to long-term although the
  // current picture does not use it.
  EXPECT_EQ(std::tuple(pictures[96].marking, pictures[42].marking, pictures[50].marking),
            std::tuple(kHevcShortTermReference, kHevcLongTermReference, kHevcUnusedForReference));
  // Short-term pictures come first, then long-term ones, then the current picture, which may refer
  // to itself. The list below picks entries 4, 0 and 2 from this.
  EXPECT_EQ(PocsOf(state.ref_lists.RefPicListTemp0, state), (Pocs{99, -1, 87, 73, 59, 100}));
  EXPECT_EQ(PocsOf(state.ref_lists.RefPicList0, state), (Pocs{59, 99, 87}));
  // 73 is not in the first list, so the choice was made from the second.
  EXPECT_EQ(state.collocated_picture, &pictures[73]);
  EXPECT_TRUE(state.NoBackwardPredFlag && current.PicOutputFlag && current.TwoVersionsOfCurrDecPicFlag);

  // At 102: -1, -3, +2 and the picture itself, moved by 2. An unmodified list ends with the current picture.
  ASSERT_EQ(ReadUnit(stream.PredictingSlice(), store), kOk);
  // Adding 2 to -1, -3, +2 and 0 gives +1, -1, +4 and +2, that is 103, 101, 106 and 104. None of
  // them is in the buffer, so all four count as lost and are named by set.
  EXPECT_EQ(log.messages().back(), "Unintentional picture loss[4] StBefore[1]101 StAfter[3]103,104,106");
  EXPECT_EQ(PocsOf(state.ref_lists.RefPicList0, state), (Pocs{-1, 102}));
}

TEST(HevcReferences, CopesWithSetsThatContradictThemselves) {
  hevc_headers store = Packed{{{"curr_pic_ref", 0}}}.Store();
  hevc_headers::Active& state = store.active;
  hevc_picture current;
  hevc_picture earlier{.PicOrderCntVal = -1, .marking = kHevcShortTermReference};
  state.current_picture = &current;
  state.dpb.Add(&earlier);

  hevc_slice_header slice;
  // The first two entries name the same picture, once as used and once as not, so it lands in two
  // sets. That is logged but not refused. Nothing in the buffer matches the third.
  slice.st_rps = {.NumNegativePics = 3, .UsedByCurrPicS0 = {1, 0, 0}, .DeltaPocS0 = {-1, -1, -7}};
  const test::LogCapture log;
  ASSERT_EQ(hevc_rps_decode(state, slice), kOk);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"Reference picture -1 included in 2 RPS lists"});
  hevc_rps_generate_missing(state, slice);
  // The substitute takes the order count of the missing picture: 0 - 7.
  EXPECT_EQ(state.no_reference_picture.PicOrderCntVal, -7);

  state.rps = {.NumPicTotalCurr = 1};  // Counts a picture that no set holds.
  // With a count of 1 and empty sets there is nothing to fill the list from. Building it has to
  // end all the same, and the collocated picture stays null.
  hevc_ref_pic_lists_build(state, slice);
  hevc_collocated_pic_select(state, slice);
  EXPECT_EQ(state.collocated_picture, nullptr);

  // A prediction from 15 pictures would make 16.
  state.sps->st_ref_pic_set[0] = {.num_negative_pics = 15};
  // The prediction below starts from the derived values of this set, so they must be computed
  // first.
  ASSERT_EQ(st_ref_pic_set_derive(&state.sps->st_ref_pic_set[0], state.sps, 0), kOk);
  // The flag for prediction, the sign and a distance of 1, then one flag for each of the 15
  // pictures and one for the reference picture itself, all set.
  const Bytes bits = BitPacker().Flag(true).Flag(true).Ue(0).Ones(16).Align().bytes();
  BitstreamContext context = ReadContext(bits);
  st_ref_pic_set grown;
  EXPECT_EQ(st_ref_pic_set_OP_READ(context, &grown, state.sps, 1), kBadData);
  EXPECT_FALSE(grown.valid);
}

TEST(HevcSei, GoesOnAfterWarningsAndWritesOnlyWhatItParsed) {
  hevc_headers store = Packed().Store();
  Bytes zero_led(255, 0x11);  // Its size ends with 00, so that an escape follows its first byte.
  zero_led[0] = 0;
  zero_led[1] = 1;
  // One message for each outcome: a picture hash, which belongs in a suffix unit; a payload with
  // extension bits behind its fields; one whose closing bit is missing; and one that needs an
  // escape. Only the third causes a warning.
  Bytes unit = SeiUnit({{kHevcSeiPictureHash, Hex("01 111122223333")},
                        {kHevcSeiContentLightLevel, Hex("0001 0002 a5c0")},
                        {kHevcSeiAlternativeTransfer, Hex("12 00")},
                        {kHevcSeiUserDataUnregistered, zero_led}});
  // Zero bytes after the end of a unit are padding and must not be taken for another message.
  test::Append(unit, Hex("0000"));
  const test::LogCapture log;
  ASSERT_EQ(ReadUnit(unit, store), kOk);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"payload_bit_equal_to_one(0) == 1(1)"});

  hevc_sei_list copy{.nalu = store.active.sei.nalu};
  ASSERT_EQ(hevc_sei_list_copy(&store.active.sei, &copy), kOk);
  // Writes the copy and not the original, so this also shows that the copy carries the payloads.
  ASSERT_EQ(hevc_sei_write(unit, NalPrefix::kStartCode4, store.SeiSets(), &copy), kOk);
  // The hash is gone because it was not parsed. The extension a5c0 shrinks to the closing byte 80,
  // and the missing closing bit is supplied, so 12 00 becomes 12 80.
  EXPECT_EQ(unit, test::JoinUnits({SeiUnit({{kHevcSeiContentLightLevel, Hex("0001 0002 80")},
                                            {kHevcSeiAlternativeTransfer, Hex("12 80")},
                                            {kHevcSeiUserDataUnregistered, zero_led}})}));

  // 3 is not a known hash method. The message is kept unparsed and the unit is still accepted.
  ASSERT_EQ(ReadUnit(SeiUnit({{kHevcSeiPictureHash, Hex("03 00")}}, HEVC_NALU_SUFFIX_SEI), store), kOk);
  EXPECT_FALSE(store.active.sei.messages.at(0).parsed);
  // A UUID alone takes 16 bytes. The next unit states a payload of 9 bytes but ends before that,
  // and the last has one message more than the 4096 that are kept.
  EXPECT_EQ(ReadUnit(SeiUnit({{kHevcSeiUserDataUnregistered, Bytes(15, 1)}}), store), kBadData);
  EXPECT_EQ(ReadUnit(Hex("4e01 9009 0102 80"), store), kBadData);
  EXPECT_EQ(ReadUnit(SeiUnit({4097, {3, {}}}), store), kBadData);
  EXPECT_EQ(store.active.sei.messages.size(), 4096U);
}

TEST(HevcSei, TimingReachesTheUnitAndNeedsItsParameterSets) {
  const Packed stream;
  hevc_headers store = stream.Store();
  ASSERT_EQ(ReadUnit(stream.PrefixSei(), store), kOk);
  const hevc_nalu& nalu = store.active.nalu;
  EXPECT_TRUE(nalu.pic_struct_present && nalu.pic_output_delay_present);
  EXPECT_EQ(std::tuple(nalu.pic_struct, nalu.source_scan_type, nalu.pic_dpb_output_delay), std::tuple(12, 1, 300U));

  // Field lengths in these messages come from the parameter sets, so without them writing has to
  // be refused and not guessed.
  const hevc_headers empty;
  Bytes output;
  EXPECT_EQ(hevc_sei_write(output, NalPrefix::kLength4, empty.SeiSets(), &store.active.sei), kBadData);
  for (hevc_sei_message& message : store.active.sei.messages) {
    EXPECT_EQ(hevc_sei_payload_raw_serialize(output, empty.SeiSets(), &message, true), kBadData);
  }
  // Here the parameter sets are present, so it is the message that is at fault: it lacks the
  // decoding units that they call for.
  hevc_sei_message without_units{.payloadType = kHevcSeiPicTiming, .payload = hevc_pic_timing{}};
  EXPECT_EQ(hevc_sei_payload_raw_serialize(output, store.SeiSets(), &without_units, true), kBadData);
}

TEST(HevcSei, SerialisesAPayloadWithoutEscapes) {
  const hevc_headers store;
  // Serialises to 00 00 01 02, which begins like a start code. Inside a unit an escape would go
  // before the 01; the raw payload must not have one.
  const hevc_content_light_level_info level{0, 0x102};
  const struct {
    hevc_sei_message message;
    std::string expected;
  } kCases[] = {
      {{kHevcSeiContentLightLevel, 4, 1, level}, "00000102"},
      {{kHevcSeiContentLightLevel, 0, 1, level}, "0000010280"},
      // A picture hash belongs in a suffix unit: in a prefix unit it has no fields, only its closing bits.
      {{kHevcSeiPictureHash, 0, 1, hevc_decoded_picture_hash{}}, ""},
      {{kHevcSeiPictureHash, 17, 1, hevc_decoded_picture_hash{}}, "80"},
  };
  // A copy, because payloadSize goes in as the size to match and comes out as the size written.
  // With 4 the fields fill the payload exactly; with 0 they do not, so the closing byte 80 follows
  // and the size becomes 5.
  for (auto [message, expected] : kCases) {
    Bytes output;
    ASSERT_EQ(hevc_sei_payload_raw_serialize(output, store.SeiSets(), &message, true), kOk);
    EXPECT_EQ(test::ToHex(output), test::ToHex(Hex(expected)));
    EXPECT_EQ(message.payloadSize, output.size());
  }
}

TEST(HevcDecoderConfig, ChecksTheRecordAndLendsItsFrameRate) {
  // Without VUI this SPS has no timing of its own, so the record's average frame rate applies:
  // 0x1E00 = 7680 in units of 1/256, or 30 frames per second.
  const Bytes sps = Packed{{{"vui", 0}}}.Sps();
  const Bytes good =
      BitPacker().Raw(Hex("01 01 60000000 900000000000 5d f000 fc fd f8 f8 1e00 0f 01 a1 0001")).Sized(16, sps).bytes();
  hevc_headers store;
  hevc_decoder_config config;
  const auto read = [&](const Bytes& record) {
    BitstreamContext context = ReadContext(record);
    return hevc_decoder_config_read(context, &config, &store);
  };
  ASSERT_EQ(read(good), kOk);
  EXPECT_EQ(std::pair(store.active.sps->frame_rate_num, store.active.sps->frame_rate_den), std::pair(7680, 256));

  // Each case changes one byte of the good record. Offset 21 holds the length size, where 2 would
  // mean three-byte lengths. Offset 23 is the array header: 0xE1 sets its reserved bit, and 0xA2
  // announces type 34 over a unit of type 33. Offset 25 is the low byte of the unit count: a
  // second unit is promised where the record ends, and its length reads as 0.
  for (const auto& [offset, byte, message] : {std::tuple{0, 0, "configurationVersion(0) == 1(1)"},
                                              {13, 0x70, "reserved_value(7) == 0b1111(15)"},
                                              {21, 0x0E, "c->lengthSizeMinusOne(2) != 2(2)"},
                                              {23, 0xE1, "reserved_value(1) == 0(0)"},
                                              {23, 0xA2, "h->active.nalu.nal_unit_type(33) == c->NAL_unit_type[j](34)"},
                                              {25, 2, "nalUnitLength(0) != 0(0)"}}) {
    const test::LogCapture log;
    Bytes bad = good;
    bad[offset] = static_cast<uint8_t>(byte);
    EXPECT_EQ(read(bad), kBadData);
    EXPECT_EQ(log.messages(), std::vector<std::string>{message});
    // The configuration is shared by all the reads and was valid after the good one, so a failed
    // read has to clear the flag itself.
    EXPECT_FALSE(config.valid);
  }
}

TEST(HevcDecoderConfig, CarriesEveryStoredSetInOrderOfIdentifier) {
  std::vector<Bytes> sps;
  std::vector<Bytes> pps;
  // Read out of order on purpose: the record must follow the identifiers and not the order of
  // arrival.
  for (const int64_t id : {3, 0}) sps.push_back(Packed{{{"sps_id", id}}}.Sps());
  for (const int64_t id : {2, 0, 1}) pps.push_back(Packed{{{"pps_id", id}}}.Pps());
  hevc_headers store;
  ASSERT_EQ(ReadAll(sps, store), kOk);
  ASSERT_EQ(ReadAll(pps, store), kOk);

  hevc_decoder_config config;
  BitstreamContext context;
  ASSERT_EQ(hevc_decoder_config_size(context, &config, &store), kOk);
  Bytes record(context.size);
  context = WriteContext(record);
  ASSERT_EQ(hevc_decoder_config_write(context, &config, &store), kOk);

  // Builds an array as the record lays it out: type, 16-bit count, then each unit behind its
  // 16-bit length. The bits above the type stay 0.
  const auto array = [](uint8_t type, const std::vector<Bytes>& units) {
    BitPacker p;
    p.Bits(8, type).Bits(16, units.size());
    for (const Bytes& unit : units) p.Sized(16, unit);
    return p.bytes();
  };
  constexpr size_t kFixedPart = 23;
  ASSERT_GT(record.size(), kFixedPart);
  // No VPS was stored, and it gets no empty array.
  EXPECT_EQ(record[kFixedPart - 1], 2);  // numOfArrays
  EXPECT_EQ(test::ToHex(std::span(record).subspan(kFixedPart)),
            test::ToHex(
                test::Join({array(HEVC_NALU_SPS, {sps[1], sps[0]}), array(HEVC_NALU_PPS, {pps[1], pps[2], pps[0]})})));
}

TEST(HevcDecoderConfig, CarriesOnlyPrefixMessagesThatItCanWrite) {
  // An array for SEI is the fourth, after VPS, SPS and PPS. It is left out for a message that was
  // not parsed and for one from a suffix unit. The last case is counted but then fails, because a
  // unit of more than 65536 bytes does not fit the 16-bit length before it.
  const struct {
    Bytes sei;
    int arrays;
    Result result = kOk;
  } kCases[] = {
      {SeiUnit({{kHevcSeiAlternativeTransfer, {18}}}), 4},
      {SeiUnit({{3, {0xFF}}}), 3},
      {SeiUnit({{kHevcSeiPictureHash, Hex("01 111122223333")}}, HEVC_NALU_SUFFIX_SEI), 3},
      {SeiUnit({{kHevcSeiUserDataUnregistered, Bytes(65536, 1)}}), 4, kBadData},
  };
  for (const auto& c : kCases) {
    hevc_headers store = Packed().Store();
    ASSERT_EQ(ReadUnit(c.sei, store), kOk);
    hevc_decoder_config config;
    BitstreamContext context;
    EXPECT_EQ(hevc_decoder_config_size(context, &config, &store), c.result);
    EXPECT_EQ(config.numOfArrays, c.arrays);
  }
}

}  // namespace
}  // namespace bitstream
