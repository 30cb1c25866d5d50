// The HEVC parsers against ffmpeg's and ffprobe's readings of the same streams.
#include <gtest/gtest.h>

#include "spl/hevc/stream.h"
#include "spl/hevc/stream_descriptor.h"
#include "spl/support/nal_units.h"

namespace SPL_HEVC {
namespace {

using namespace test;

// Works only where the header is a parameter named h. The member's name becomes the key, so it has
// to be spelled as ffmpeg prints it.
#define F(name) NAL_FIELD(h, name)

// Entries written out by hand are those whose member differs from the syntax element in name,
// layout or offset. Compatibility flag j sits at bit 31 - j of the packed word, so flag 1 is read
// from bit 30.
Fields FieldsOf(const HEVCProfileTierLevel& h) {
  return {F(general_profile_space),
          F(general_tier_flag),
          F(general_profile_idc),
          F(general_progressive_source_flag),
          F(general_interlaced_source_flag),
          F(general_non_packed_constraint_flag),
          F(general_frame_only_constraint_flag),
          F(general_level_idc),
          F(sub_layer_level_present_flag[0]),
          {"general_profile_compatibility_flag[1]", h.general_profile_compatibility_flags >> 30 & 1}};
}

Fields FieldsOf(const HEVCHrdParameters& h) {
  // Values held per sub-layer are compared for the first sub-layer alone, under the indexed name.
  return {F(nal_hrd_parameters_present_flag),
          F(vcl_hrd_parameters_present_flag),
          F(sub_pic_hrd_params_present_flag),
          F(bit_rate_scale),
          F(cpb_size_scale),
          F(initial_cpb_removal_delay_length_minus1),
          F(au_cpb_removal_delay_length_minus1),
          F(dpb_output_delay_length_minus1),
          {"fixed_pic_rate_general_flag[0]", h.sub_layers[0].fixed_pic_rate_general_flag},
          {"cpb_cnt_minus1[0]", h.sub_layers[0].cpb_cnt_minus1}};
}

Fields FieldsOf(const HEVCHdrVPS& h) {
  Fields fields = FieldsOf(h.profile_tier_level);
  // max_sub_layers holds the count, while the stream codes it minus one, so the one is taken off
  // again.
  fields.insert({F(vps_video_parameter_set_id),
                 F(vps_temporal_id_nesting_flag),
                 F(vps_max_layer_id),
                 F(vps_timing_info_present_flag),
                 F(vps_num_units_in_tick),
                 F(vps_time_scale),
                 F(vps_num_hrd_parameters),
                 {"vps_max_sub_layers_minus1", h.max_sub_layers - 1},
                 {"vps_max_num_reorder_pics[0]", h.ordering[0].max_num_reorder_pics}});
  return fields;
}

Fields FieldsOf(const HEVCHdrSPS& h) {
  Fields fields = PictureFormatFields(h);
  fields.merge(FieldsOf(h.profile_tier_level));
  fields.merge(FieldsOf(h.hrd));
  // The parser keeps finished values where the stream codes differences, so the coding is undone
  // here. A bit depth of 10 goes back to 2, and a 16-sample tree block (log2 of 4) over an
  // 8-sample minimum block (log2 of 3) goes back to 1.
  fields.insert({F(sps_seq_parameter_set_id),
                 F(chroma_format_idc),
                 F(separate_colour_plane_flag),
                 F(conformance_window_flag),
                 F(conf_win_left_offset),
                 F(conf_win_right_offset),
                 F(conf_win_top_offset),
                 F(conf_win_bottom_offset),
                 F(scaling_list_enabled_flag),
                 F(sps_scaling_list_data_present_flag),
                 F(vui_parameters_present_flag),
                 F(field_seq_flag),
                 F(frame_field_info_present_flag),
                 F(default_display_window_flag),
                 F(def_disp_win_bottom_offset),
                 F(vui_timing_info_present_flag),
                 F(vui_num_units_in_tick),
                 F(vui_time_scale),
                 F(vui_hrd_parameters_present_flag),
                 {"pic_width_in_luma_samples", h.m_pic_width_in_luma_samples},
                 {"pic_height_in_luma_samples", h.m_pic_height_in_luma_samples},
                 {"bit_depth_luma_minus8", h.bit_depth_luma - 8},
                 {"log2_max_pic_order_cnt_lsb_minus4", h.log2_max_pic_order_cnt_lsb - 4},
                 {"sps_max_dec_pic_buffering_minus1[0]", h.ordering[0].max_dec_pic_buffering_minus1},
                 {"sps_max_latency_increase_plus1[1]", h.ordering[1].max_latency_increase_plus1},
                 {"log2_diff_max_min_luma_coding_block_size", h.log2_ctb_size - h.log2_min_coding_block_size},
                 {"log2_min_luma_transform_block_size_minus2", h.log2_min_transform_block_size - 2},
                 {"max_transform_hierarchy_depth_intra", h.transform_depth_intra - 1},
                 {"num_short_term_ref_pic_sets", h.m_num_short_term_ref_pic_sets}});
  return fields;
}

Fields FieldsOf(const HEVCHdrPPS& h) {
  return {F(pps_pic_parameter_set_id), F(pps_seq_parameter_set_id),    F(dependent_slice_segments_enabled_flag),
          F(output_flag_present_flag), F(num_extra_slice_header_bits), F(sign_data_hiding_enabled_flag),
          F(cabac_init_present_flag)};
}

Fields FieldsOf(const HEVCHdrSlice& h) {
  return {F(first_slice_segment_in_pic_flag),
          F(slice_pic_parameter_set_id),
          F(dependent_slice_segment_flag),
          F(slice_segment_address),
          F(slice_type),
          F(pic_output_flag),
          F(slice_pic_order_cnt_lsb)};
}

Fields FieldsOf(const HEVCHdrSEI& h) {
  const HEVCBufferingPeriod& period = h.buffering_period;
  // The message type decides which part of the header is reported, so that values of one type are
  // not compared under the names of another.
  if (h.payload_type == kSeiBufferingPeriod) {
    return {NAL_FIELD(period, concatenation_flag),
            NAL_FIELD(period, au_cpb_removal_delay_delta_minus1),
            {"nal_initial_cpb_removal_delay[0]", period.nal[0].initial_cpb_removal_delay},
            {"nal_initial_cpb_removal_offset[0]", period.nal[0].initial_cpb_removal_offset}};
  }
  if (h.payload_type == kSeiPicTiming) {
    return {NAL_FIELD(h.pic_timing, pic_struct), NAL_FIELD(h.pic_timing, source_scan_type),
            NAL_FIELD(h.pic_timing, au_cpb_removal_delay_minus1), NAL_FIELD(h.pic_timing, pic_dpb_output_delay)};
  }
  // Each remaining payload type ends here, not just recovery points.
  return {F(recovery_poc_cnt), F(exact_match_flag), F(broken_link_flag)};
}

// A delimiter contributes no fields of its own, but needs this overload so that the caller can
// record it as a unit with its nal_unit_type.
Fields FieldsOf(const HEVCHdrAccessUD&) { return {}; }

// Parses the stream unit by unit and compares the headers with ffmpeg's trace, parses it again in
// small inputs, then checks the detected descriptor against ffprobe. must_compare lists, separated
// by spaces, the fields that the stream was chosen to contain.
void ExpectAsFfmpegReadsIt(const std::string& path, const std::string& must_compare) {
  const Bytes bytes = ReadFile(path);
  std::vector<Fields> units;
  ForEachNalUnit<HEVCParserConsumer, HEVCStream>(bytes, [&](EHEVCStreamState state, SPL::BaseEvent& event) {
    // The type of the event's header picks the FieldsOf overload, so a further unit type needs an
    // overload and a line below. Units in other states are left out of the comparison.
    const auto add = [&](auto* typed) {
      units.push_back(FieldsOf(*typed->GetHeader()));
      units.back()["nal_unit_type"] = typed->GetHeader()->nal_unit_type;
    };
    using enum EHEVCStreamState;
    if (state == kVPS) add(event.As<HEVCHdrVPS>());
    if (state == kSPS) add(event.As<HEVCHdrSPS>());
    if (state == kPPS) add(event.As<HEVCHdrPPS>());
    if (state == kSlice) add(event.As<HEVCHdrSlice>());
    if (state == kAccessUD) add(event.As<HEVCHdrAccessUD>());
    if (state == kSEI) add(event.As<HEVCHdrSEI>());
  });
  ExpectAsTraced(path, units, must_compare);
  // FieldsOf is overloaded and can't be passed by name alone; the SPS type given here settles
  // which overload is meant.
  ExpectSameUnitsInSmallInputs<HEVCParserConsumer, HEVCStream, HEVCHdrSPS>(bytes, FieldsOf);

  HEVCDescriptor descriptor;
  ASSERT_TRUE(descriptor.Detect(bytes.data(), bytes.size()) && descriptor.IsValid());
  const Record stream = Ffprobe(path, "-show_streams").at(0);
  // The right edge equals the width because cropping is expected to start at column 0.
  EXPECT_EQ(descriptor.sps.GetCroppedSize().right, stream.Number("width"));
  // ffmpeg shows each field as a frame.
  if (!descriptor.sps.field_seq_flag) {
    EXPECT_EQ(descriptor.sps.GetCroppedSize().bottom, stream.Number("height"));
  }
  // Without timing in the SPS, the rate that ffprobe reports comes from elsewhere and says nothing
  // about this parser.
  if (descriptor.sps.HasTimingInfo()) {
    EXPECT_EQ(descriptor.sps.GetFrameDuration(), ProbedFrameDuration(stream));
  }
}

TEST(HevcEncoded, HeadersAndDescriptorEqualFfmpegsReading) {
  // Each row turns on syntax that the others lack. separate_colour_plane_flag is coded only for
  // 4:4:4, which is why the last row uses it. Tree blocks of 16 samples split 108 lines into seven
  // rows, enough for three slices, and slice_segment_address is coded only from the second slice
  // on.
  const std::pair<const char*, const char*> cases[] = {
      {"-vf setsar=7/5 -x265-params hrd=1:vbv-maxrate=500:vbv-bufsize=500:aud=1:keyint=8",
       "sar_width vui_time_scale cpb_cnt_minus1[0] nal_initial_cpb_removal_offset[0] pic_dpb_output_delay"},
      {"-pix_fmt yuv422p10le -x265-params slices=3:ctu=16:temporal-layers=1:scaling-list=default:hash=1",
       "slice_segment_address sps_max_latency_increase_plus1[1] conf_win_bottom_offset"},
      {"-pix_fmt yuv444p -x265-params interlace=tff:display-window=2,2,2,4:idr-recovery-sei=1",
       "separate_colour_plane_flag pic_struct def_disp_win_bottom_offset recovery_poc_cnt"},
  };
  for (const auto& [options, must_compare] : cases) {
    SCOPED_TRACE(options);
    // 202 is no multiple of 8, the smallest coding block size, so the coded width is at least 208
    // and a conformance window has to cut it back. The rate of 60000/1001 gives a frame duration
    // that is no whole number of milliseconds.
    const std::string source = "-f lavfi -i testsrc2=s=202x108:r=60000/1001 -frames:v 12 -c:v libx265 ";
    // The log level is appended with a colon, so each options string has to end inside its
    // -x265-params list.
    ExpectAsFfmpegReadsIt(Ffmpeg("clip.hevc", source + options + ":log-level=error"), must_compare);
  }
}

TEST(HevcCaptures, HeadersAndDescriptorEqualFfmpegsReading) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"streams/hevc-aac-scte35.ts", "streams/hevc-predicted-rps.ts"}) {
    SCOPED_TRACE(name);
    // The first video stream is copied without encoding, so the headers are compared as they were
    // captured. The fields asked for are few, since the options can't be chosen here.
    ExpectAsFfmpegReadsIt(Ffmpeg("capture.hevc", "-i " + Quote(CorpusPath(name)) + " -map 0:v:0 -c copy -frames:v 12"),
                          "vui_parameters_present_flag slice_pic_order_cnt_lsb");
  }
}

}  // namespace
}  // namespace SPL_HEVC
