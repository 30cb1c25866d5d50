// The H.264 parsers against ffmpeg's and ffprobe's readings of the same streams.
#include <gtest/gtest.h>

#include "spl/h264/annex_b.h"
#include "spl/h264/nalu_processor.h"
#include "spl/h264/state_slices.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/mpeg4/decoder_specific_info.h"
#include "spl/support/nal_units.h"

namespace SPL_H264 {
namespace {

using namespace test;

// Expects the header in a variable called h, which is why the functions and the lambda below use
// that name.
#define F(name) NAL_FIELD(h, name)

Fields FieldsOf(const H264HdrSeqParSet& h) {
  Fields fields = PictureFormatFields(h);
  fields.insert({F(profile_idc),
                 F(constraint_set0_flag),
                 F(constraint_set1_flag),
                 F(constraint_set2_flag),
                 F(constraint_set3_flag),
                 F(level_idc),
                 F(seq_parameter_set_id),
                 F(chroma_format_idc),
                 F(separate_colour_plane_flag),
                 F(bit_depth_luma_minus8),
                 F(bit_depth_chroma_minus8),
                 F(qpprime_y_zero_transform_bypass_flag),
                 F(log2_max_frame_num_minus4),
                 F(pic_order_cnt_type),
                 F(log2_max_pic_order_cnt_lsb_minus4),
                 F(max_num_ref_frames),
                 F(pic_width_in_mbs_minus1),
                 F(pic_height_in_map_units_minus1),
                 F(frame_mbs_only_flag),
                 F(mb_adaptive_frame_field_flag),
                 F(direct_8x8_inference_flag),
                 F(frame_cropping_flag),
                 F(frame_crop_left_offset),
                 F(frame_crop_right_offset),
                 F(frame_crop_top_offset),
                 F(frame_crop_bottom_offset),
                 F(vui_parameters_present_flag),
                 F(timing_info_present_flag),
                 F(num_units_in_tick),
                 F(time_scale),
                 F(fixed_frame_rate_flag),
                 F(nal_hrd_parameters_present_flag),
                 F(vcl_hrd_parameters_present_flag),
                 F(low_delay_hrd_flag),
                 F(pic_struct_present_flag),
                 F(bitstream_restriction_flag),
                 F(motion_vectors_over_pic_boundaries_flag),
                 F(max_bytes_per_pic_denom),
                 F(max_bits_per_mb_denom),
                 F(log2_max_mv_length_horizontal),
                 F(log2_max_mv_length_vertical),
                 F(max_num_reorder_frames),
                 F(max_dec_frame_buffering)});
  // The trace gives both HRDs' fields the same names.
  if (h.vcl_hrd_parameters_present_flag) return fields;
#define HRD(name) NAL_FIELD(h.nal_hrd, name)
  fields.insert({HRD(cpb_cnt_minus1), HRD(bit_rate_scale), HRD(cpb_size_scale), HRD(bit_rate_value_minus1[0]),
                 HRD(cpb_size_value_minus1[0]), HRD(cbr_flag[0]), HRD(initial_cpb_removal_delay_length_minus1),
                 HRD(cpb_removal_delay_length_minus1), HRD(dpb_output_delay_length_minus1), HRD(time_offset_length)});
  return fields;
}

Fields FieldsOf(const H264HdrPictParSet& h) {
  return {F(pic_parameter_set_id),
          F(seq_parameter_set_id),
          F(entropy_coding_mode_flag),
          F(bottom_field_pic_order_in_frame_present_flag),
          F(num_slice_groups_minus1),
          F(num_ref_idx_l0_default_active_minus1),
          F(num_ref_idx_l1_default_active_minus1),
          F(weighted_pred_flag),
          F(weighted_bipred_idc),
          F(pic_init_qp_minus26),
          F(pic_init_qs_minus26),
          F(chroma_qp_index_offset),
          F(deblocking_filter_control_present_flag),
          F(constrained_intra_pred_flag),
          F(redundant_pic_cnt_present_flag)};
}

Fields FieldsOf(const H264HdrSlice& h) {
  return {F(first_mb_in_slice),
          F(slice_type),
          F(pic_parameter_set_id),
          F(frame_num),
          F(field_pic_flag),
          F(bottom_field_flag),
          F(idr_pic_id),
          F(pic_order_cnt_lsb),
          F(delta_pic_order_cnt_bottom),
          F(direct_spatial_mv_pred_flag),
          F(num_ref_idx_active_override_flag),
          F(num_ref_idx_l0_active_minus1),
          F(num_ref_idx_l1_active_minus1),
          F(ref_pic_list_modification_flag_l0),
          F(ref_pic_list_modification_flag_l1),
          F(luma_log2_weight_denom),
          F(chroma_log2_weight_denom),
          F(no_output_of_prior_pics_flag),
          F(long_term_reference_flag),
          F(adaptive_ref_pic_marking_mode_flag)};
}

Fields FieldsOf(const H264HdrSEI& h) {
  return {NAL_FIELD(h.pic_timing, cpb_removal_delay),
          NAL_FIELD(h.pic_timing, dpb_output_delay),
          NAL_FIELD(h.pic_timing, pic_struct),
          NAL_FIELD(h.buffering_period.nal, initial_cpb_removal_delay[0]),
          NAL_FIELD(h.buffering_period.nal, initial_cpb_removal_delay_offset[0]),
          NAL_FIELD(h.recovery_point, recovery_frame_cnt),
          NAL_FIELD(h.recovery_point, exact_match_flag),
          NAL_FIELD(h.user_data_unregistered, uuid_iso_iec_11578[15])};
}

// Takes the units without an overload of their own, the delimiter and the filler; the caller adds
// the two fields of the unit header.
Fields FieldsOf(const H264HdrNU&) { return {}; }

/// Also runs the optional readers, and reads the field behind them to show that they ended at the right bit.
Fields WholeSliceFields(SPL::BaseEventParser<H264HdrSlice>& event, const H264HdrSeqParSet& sps,
                        const H264HdrPictParSet& pps) {
  H264HdrSlice h = *event.GetHeader();
  // Start code and unit header byte: 5 with a 4-byte start code, 4 with a 3-byte one.
  const uint32_t header_size = h.start_code_length + 1;
  SPL::BitstreamReader reader = RbspReader(event.GetData() + header_size, event.GetSize() - header_size);

  // A weight table is coded for P slices if the flag is set, for B slices only with idc 1; idc 2
  // derives the weights without coding any.
  const bool weighted = (h.IsPSlice() && pps.weighted_pred_flag) || (h.IsBSlice() && pps.weighted_bipred_idc == 1);
  // Each reader goes on at the bit where the one before it stopped, so the order is that of the
  // bitstream: header, list modification, weights, marking.
  EXPECT_TRUE(h.ParseHeader(reader, sps, pps) && h.ParseRefPicListModification(reader));
  // Weighted slices without chroma stop here and contribute only the fields of the unit header.
  if (weighted && sps.ChromaArrayType == 0) return {};
  // Marking is coded in reference units alone, those with a nonzero nal_ref_idc.
  EXPECT_TRUE((!weighted || h.ParsePredWeightTable(reader)) && (!h.nal_ref_idc || h.ParseDecRefPicMarking(reader)));
  Fields fields = FieldsOf(h);
  // Coded in front of slice_qp_delta, and only for CABAC slices that are not intra; a wrong
  // condition here would shift the next value.
  if (pps.entropy_coding_mode_flag && !h.IsIntraSlice()) fields["cabac_init_idc"] = reader.ReadUE();
  fields["slice_qp_delta"] = reader.ReadSE();
  return fields;
}

// Gives one entry for each unit that has a branch below, in stream order. The latest SPS and PPS
// are kept, since a slice can only be read with them; this suits streams that use one of each at a
// time.
std::vector<Fields> ReadUnits(const std::string& path) {
  std::vector<Fields> units;
  H264HdrSeqParSet sps;
  H264HdrPictParSet pps;
  ForEachNalUnit<H264ParserConsumer, H264Stream>(ReadFile(path), [&](E_H264StreamState state, SPL::BaseEvent& event) {
    const auto add = [&](const auto& h, Fields fields) {
      fields.insert({F(nal_ref_idc), F(nal_unit_type)});
      units.push_back(fields);
    };
    const auto add_plain = [&](auto* typed) { add(*typed->GetHeader(), FieldsOf(*typed->GetHeader())); };
    using enum E_H264StreamState;
    // sps is assigned while the arguments are evaluated; add() takes it by reference and so sees
    // the new value in either order of evaluation.
    if (state == kSeqParSet) add(sps, FieldsOf(sps = *event.As<H264HdrSeqParSet>()->GetHeader()));
    if (state == kPictParSet) add(pps, FieldsOf(pps = *event.As<H264HdrPictParSet>()->GetHeader()));
    if (state == kSEI) add_plain(event.As<H264HdrSEI>());
    if (state == kAccessUD) add_plain(event.As<H264HdrAccessUD>());
    if (state == kFiller) add_plain(event.As<H264HdrFiller>());
    if (auto* slice = event.As<H264HdrSlice>()) add(*slice->GetHeader(), WholeSliceFields(*slice, sps, pps));
  });
  return units;
}

std::string Encode(const std::string& file, const std::string& options) {
  // Neither 200 nor 108 is a multiple of 16, so a progressive picture is coded as 208x112 and the
  // SPS has to crop 8 columns and 4 rows.
  return Ffmpeg(file, "-f lavfi -i testsrc2=s=200x108:r=30000/1001 -frames:v 40 -c:v libx264 " + options);
}

struct Case {
  const char* name;
  const char* options;
  // Fields, separated by spaces, that the options are there to bring into the stream;
  // ExpectAsTraced() gets them with the parsed units.
  const char* must_compare;
};

// Together the options reach syntax that plain ones leave out. A ratio of 12/11 has an index in
// the standard's table, while 7/5 has none and needs an explicit sar_width. A constant rate with
// nal-hrd brings the HRD and with it the delays in the SEI, and -g 1 makes each picture an IDR
// picture.
const Case kCases[] = {
    {"baseline", "-profile:v baseline -g 35 -vf setsar=12/11 -x264-params chromaloc=2",
     "aspect_ratio_idc chroma_sample_loc_type_top_field slice_qp_delta"},
    {"interlaced", "-flags +ildct+ilme -top 0 -x264-params aud=1", "mb_adaptive_frame_field_flag pic_struct"},
    {"yuv422", "-pix_fmt yuv422p10le -vf setsar=7/5 -colorspace bt709 -x264-params overscan=crop",
     "bit_depth_luma_minus8 sar_width matrix_coefficients overscan_appropriate_flag"},
    {"yuv444", "-pix_fmt yuv444p -g 1", "separate_colour_plane_flag idr_pic_id"},
    {"gray", "-pix_fmt gray", "frame_crop_right_offset"},
    {"cbr", "-b:v 900k -maxrate 900k -bufsize 900k -x264-params nal-hrd=cbr",
     "bit_rate_value_minus1[0] time_offset_length initial_cpb_removal_delay[0] dpb_output_delay"},
    {"slices", "-bf 3 -g 16 -x264-params slices=4:b-adapt=0:open-gop=1",
     "recovery_frame_cnt direct_spatial_mv_pred_flag luma_log2_weight_denom cabac_init_idc"},
};

class H264Encoded : public testing::TestWithParam<Case> {
 protected:
  // Encoded while the fixture is constructed, so a test body finds the file ready. The case's name
  // keeps the files of different cases apart.
  const std::string path_ = Encode(std::string(GetParam().name) + ".h264", GetParam().options);
};

INSTANTIATE_TEST_SUITE_P(, H264Encoded, testing::ValuesIn(kCases), [](const auto& i) { return i.param.name; });

/// The order counts of the pictures, in decoding order, made to run on across IDR pictures.
std::vector<int64_t> CountPictures(const Bytes& bytes) {
  std::vector<int64_t> counts;
  H264StateSlices state;
  int64_t base = 0;
  ForEachNalUnit<H264ParserConsumer, H264Stream>(bytes, [&](E_H264StreamState, SPL::BaseEvent& event) {
    auto* slice = event.As<H264HdrSlice>();
    if (!slice) return;
    state.ProcessSlice(*slice->GetHeader());
    // These streams carry their slices in order, so a picture begins exactly where the first
    // macroblock is 0. That checks the state's own decision by independent means.
    EXPECT_EQ(state.IsNewPicture(), slice->GetHeader()->first_mb_in_slice == 0);
    if (!state.IsNewPicture()) return;
    // Order counts start over at an IDR picture. A step of 1048576 is far above the counts within
    // these short streams, so later pictures stay greater: count 0 at the second IDR picture gives
    // 2097152.
    if (slice->GetHeader()->IsIDR()) base += 1 << 20;
    counts.push_back(base + state.GetPicOrderCnt());
  });
  return counts;
}

TEST_P(H264Encoded, HeadersEqualTheTrace) { ExpectAsTraced(path_, ReadUnits(path_), GetParam().must_compare); }

TEST_P(H264Encoded, UnitsCutByTheEndOfAnInputAreAwaited) {
  ExpectSameUnitsInSmallInputs<H264ParserConsumer, H264Stream, H264HdrSeqParSet>(ReadFile(path_), FieldsOf);
}

TEST_P(H264Encoded, DescriptorEqualsFfprobe) {
  const Bytes bytes = ReadFile(path_);
  H264StreamDescriptor descriptor;
  ASSERT_TRUE(descriptor.Detect(bytes.data(), bytes.size(), false, true));
  const Record stream = Ffprobe(path_, "-show_streams").at(0);
  // The cropped size is compared, not the coded one: ffprobe reports a width of 200, not 208.
  const PictureRect rect = descriptor.sps.GetCropRect();
  EXPECT_EQ(rect.right - rect.left, stream.Number("width"));
  EXPECT_EQ(rect.bottom - rect.top, stream.Number("height"));
  EXPECT_EQ(descriptor.sps.level_idc, stream.Number("level"));
  EXPECT_EQ(descriptor.sps.GetFrameDuration(), ProbedFrameDuration(stream));
  const std::vector<std::string> sar = Split(stream.Text("sample_aspect_ratio"), ':');
  // The integer division gives 1090 for 12:11 and 1400 for 7:5, so the method has to truncate as
  // well.
  EXPECT_EQ(descriptor.sps.GetDisplayWidth(1000), 1000 * std::stoi(sar[0]) / std::stoi(sar[1]));
}

TEST_P(H264Encoded, PicturesAreThoseThatTheDecoderShowsInItsOrder) {
  const std::vector<int64_t> counts = CountPictures(ReadFile(path_));
  ASSERT_EQ(std::ssize(counts), Ffprobe(path_, "-count_frames -show_streams").at(0).Number("nb_read_frames"));

  // Frames come in display order, each with the position of the packet that it was decoded from.
  const std::vector<Record> frames = Ffprobe(path_, "-show_entries frame=pkt_pos");
  std::vector<int64_t> positions;
  for (const Record& frame : frames) {
    if (frame.Has("pkt_pos")) positions.push_back(frame.Number("pkt_pos"));
  }
  ASSERT_EQ(positions.size(), counts.size());
  int64_t previous = -1;
  for (const int64_t position : positions) {
    // Packets lie in the file in decoding order, so the number of smaller positions is the
    // picture's index in counts: among 0, 900 and 400, position 900 has two below it and is
    // picture 2.
    const int64_t count = counts[std::ranges::count_if(positions, [&](int64_t p) { return p < position; })];
    // exchange() stores this count for the next round and returns the last one, so the counts must
    // rise strictly.
    EXPECT_GT(count, std::exchange(previous, count));
  }
}

TEST(H264Captures, HeadersEqualTheTrace) {
  SKIP_WITHOUT_CORPUS();
  const std::string path =
      Ffmpeg("capture.h264", "-i " + Quote(CorpusPath("streams/h264-eac3.ts")) + " -map 0:v:0 -c copy -frames:v 20");
  ExpectAsTraced(path, ReadUnits(path), "time_scale pic_order_cnt_lsb");
  CountPictures(ReadFile(path));
}

TEST(H264LengthPrefixes, Mp4SamplesGiveTheSlicesOfTheTrace) {
  const std::string path = Encode("slices.mp4", "-x264-params slices=2");
  const Bytes file = ReadFile(path);
  // The box's contents follow its four-letter type. The range below runs on to the end of the
  // file, so ReadConfig() has to find the end of the record itself.
  const auto box = std::ranges::search(file, Ascii("avcC"));
  SPL_MPEG4::MPEG4ConfigAVCSpecific config;
  config.ReadConfig({box.end(), file.end()});
  H264StreamDescriptor descriptor;
  ASSERT_TRUE(descriptor.SetAVCDecoderConfig(config));

  struct Listener final : SPL::StreamStateListener {
    void OnStateChanged(SPL::StreamStateHelper* stream) override {
      auto* slice = stream->GetCurrentItem()->As<H264HdrSlice>();
      // A unit that is no slice adds an empty entry, so the list has one entry for each unit
      // reported.
      units.push_back(slice ? Fields{NAL_FIELD(*slice->GetHeader(), first_mb_in_slice),
                                     NAL_FIELD(*slice->GetHeader(), pic_order_cnt_lsb)}
                            : Fields{});
    }
    std::vector<Fields> units;
  } listener;
  H264ParserProcessorNALU processor;
  // The samples carry slices without parameter sets, which come from the box through the
  // descriptor; it has to be set before the first sample.
  processor.GetConsumer().SetStreamDescriptor(descriptor);
  // The listener is declared before the processor and so outlives it.
  processor.GetStream().AddListener(&listener);
  for (const Record& packet : Ffprobe(path, "-show_packets")) {
    // A packet is one whole sample, made of units with length prefixes. Positions play no part in
    // this test, so 0 is passed for each.
    EXPECT_TRUE(processor.Process(0, file.data() + packet.Number("pos"), packet.Number("size"), false, true));
  }
  ExpectAsTraced(path, listener.units, "pic_order_cnt_lsb");
}

}  // namespace
}  // namespace SPL_H264
