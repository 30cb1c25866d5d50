/*
 * Walks the sequence parameter set in bitstream order, with one body per structure for the
 * different kinds of pass. `sps_rbsp_OP` is the entry; it hands consecutive stretches of the
 * syntax to the helpers above it, which work on the same record. Fields handled early steer later
 * ones: the chroma format and bit depths shape the palette, and the picture order count length
 * sets the width of the long-term entries. The order of calls is therefore the format itself.
 * Values computed from the syntax are left to `DeriveHevcSps`.
 */
#include "bitstream/hevc/sps.h"

#include <algorithm>

namespace bitstream {
namespace {

void PictureFormat(CodecPass& s, hevc_sps* sps) {
  s.Ue(FIELD(sps->chroma_format_idc));
  SYNTAX_REQUIRE(s, sps->chroma_format_idc, <=, 3);
  if (sps->chroma_format_idc == kHevcChroma444) s.Bits(1, FIELD(sps->separate_colour_plane_flag));
  s.Ue(FIELD(sps->pic_width_in_luma_samples));
  SYNTAX_REQUIRE_RANGE(s, sps->pic_width_in_luma_samples, 16, 32768);
  s.Ue(FIELD(sps->pic_height_in_luma_samples));
  SYNTAX_REQUIRE_RANGE(s, sps->pic_height_in_luma_samples, 16, 32768);
  s.Bits(1, FIELD(sps->conformance_window_flag));
  // The offsets count chroma sample units, so in 4:2:0 a bottom offset of 4 takes 8 lines off,
  // 1088 becoming 1080. They aren't compared with the picture size here; `DeriveHevcSps` refuses a
  // cropping that leaves no picture.
  if (sps->conformance_window_flag) {
    s.Ue(FIELD(sps->conf_win_left_offset));
    s.Ue(FIELD(sps->conf_win_right_offset));
    s.Ue(FIELD(sps->conf_win_top_offset));
    s.Ue(FIELD(sps->conf_win_bottom_offset));
  }
  s.Ue(FIELD(sps->bit_depth_luma_minus8));
  SYNTAX_REQUIRE(s, sps->bit_depth_luma_minus8, <=, 8);
  s.Ue(FIELD(sps->bit_depth_chroma_minus8));
  SYNTAX_REQUIRE(s, sps->bit_depth_chroma_minus8, <=, 8);
}

// With the present flag clear, the stream holds the limits of the highest sub-layer only. The loop
// still counts from 0 but skips the lower ones, so the values land at index `highest`.
void SubLayerOrdering(CodecPass& s, hevc_sps* sps) {
  const size_t highest = sps->sps_max_sub_layers_minus1;
  s.Bits(1, FIELD(sps->sps_sub_layer_ordering_info_present_flag));
  for (size_t i : s.Each(highest + 1, sps->sps_max_num_reorder_pics)) {
    if (!sps->sps_sub_layer_ordering_info_present_flag && i < highest) continue;
    s.Ue(FIELD(sps->sps_max_dec_pic_buffering_minus1[i]));
    SYNTAX_REQUIRE(s, sps->sps_max_dec_pic_buffering_minus1[i], <=, 15);
    s.Ue(FIELD(sps->sps_max_num_reorder_pics[i]));
    s.Ue(FIELD(sps->sps_max_latency_increase_plus1[i]));
  }
  // Copies the highest sub-layer's limits to those below, so that users can index any sub-layer.
  // With `highest` 2, entries 0 and 1 take over entry 2; with `highest` 0 there is nothing to
  // fill.
  if (!s.checking() || sps->sps_sub_layer_ordering_info_present_flag) return;
  for (auto* limits :
       {&sps->sps_max_dec_pic_buffering_minus1, &sps->sps_max_num_reorder_pics, &sps->sps_max_latency_increase_plus1}) {
    std::fill_n(limits->begin(), highest, (*limits)[highest]);
  }
}

// Sizes are logarithms, the smallest first and then the distance to the largest. Coding block
// values 0 and 3 mean 8x8 up to 64x64. Whether transform and coding block sizes agree is for
// `validate_sps` to tell, once they are derived.
void BlockSizes(CodecPass& s, hevc_sps* sps) {
  s.Ue(FIELD(sps->log2_min_luma_coding_block_size_minus3));
  s.Ue(FIELD(sps->log2_diff_max_min_luma_coding_block_size));
  s.Ue(FIELD(sps->log2_min_luma_transform_block_size_minus2));
  s.Ue(FIELD(sps->log2_diff_max_min_luma_transform_block_size));
  s.Ue(FIELD(sps->max_transform_hierarchy_depth_inter));
  s.Ue(FIELD(sps->max_transform_hierarchy_depth_intra));
}

void CodingTools(CodecPass& s, hevc_sps* sps) {
  s.Bits(1, FIELD(sps->scaling_list_enabled_flag));
  if (sps->scaling_list_enabled_flag) {
    // Enabled lists without data of their own mean the default lists of the standard, not flat
    // scaling.
    s.Bits(1, FIELD(sps->sps_scaling_list_data_present_flag));
    if (sps->sps_scaling_list_data_present_flag) scaling_list_data_OP(s, &sps->scaling_list_data);
  }
  s.Bits(1, FIELD(sps->amp_enabled_flag));
  s.Bits(1, FIELD(sps->sample_adaptive_offset_enabled_flag));
  s.Bits(1, FIELD(sps->pcm_enabled_flag));
  if (sps->pcm_enabled_flag) {
    s.Bits(4, FIELD(sps->pcm_sample_bit_depth_luma_minus1));
    s.Bits(4, FIELD(sps->pcm_sample_bit_depth_chroma_minus1));
    s.Ue(FIELD(sps->log2_min_pcm_luma_coding_block_size_minus3));
    s.Ue(FIELD(sps->log2_diff_max_min_pcm_luma_coding_block_size));
    s.Bits(1, FIELD(sps->pcm_loop_filter_disabled_flag));
  }
}

void ReferencePictures(CodecPass& s, hevc_sps* sps) {
  s.Ue(FIELD(sps->num_short_term_ref_pic_sets));
  SYNTAX_REQUIRE_RANGE(s, sps->num_short_term_ref_pic_sets, 0, 64);
  // Ascending order matters: a set may be coded as a difference from the one before it, which must
  // be complete by then. The index tells the callee which set it is at.
  for (size_t i : s.Each(sps->num_short_term_ref_pic_sets, sps->st_ref_pic_set)) {
    st_ref_pic_set_OP(s, &sps->st_ref_pic_set[i], sps, static_cast<uint32_t>(i));
  }
  s.Bits(1, FIELD(sps->long_term_ref_pics_present_flag));
  if (!sps->long_term_ref_pics_present_flag) return;
  s.Ue(FIELD(sps->num_long_term_ref_pics_sps));
  SYNTAX_REQUIRE_RANGE(s, sps->num_long_term_ref_pics_sps, 0, 32);
  for (size_t i : s.Each(sps->num_long_term_ref_pics_sps, sps->lt_ref_pic_poc_lsb_sps)) {
    // The width comes from `log2_max_pic_order_cnt_lsb_minus4`, so that field has to be handled
    // before this function runs. A value of 4 gives 8 bits; its limit of 12 gives 16.
    s.Bits(sps->PocLsbBits(), FIELD(sps->lt_ref_pic_poc_lsb_sps[i]));
    s.Bits(1, FIELD(sps->used_by_curr_pic_lt_sps_flag[i]));
  }
}

void Extensions(CodecPass& s, hevc_sps* sps) {
  s.Bits(1, FIELD(sps->sps_range_extension_flag));
  s.Bits(1, FIELD(sps->sps_multilayer_extension_flag));
  s.Bits(1, FIELD(sps->sps_3d_extension_flag));
  s.Bits(1, FIELD(sps->sps_scc_extension_flag));
  // Made between the flags and the extension bodies because its four bits stand there. The data
  // they announce follows the known extensions, so `Skip` comes last.
  const HevcExtensionData others(s, 4, "sps_extension_4bits");
  if (sps->sps_range_extension_flag) sps_range_extension_OP(s, &sps->sps_range_extension);
  // These two bodies would lie between the range and the screen content extension. As they aren't
  // parsed, the start of what follows can't be found, and the pass has to give up.
  s.Ensure(!sps->sps_multilayer_extension_flag && !sps->sps_3d_extension_flag, kNotImplemented);
  if (sps->sps_scc_extension_flag) sps_scc_extension_OP(s, &sps->sps_scc_extension, sps);
  others.Skip();
}

void Palette(CodecPass& s, sps_scc_extension* h, const hevc_sps* sps) {
  s.Ue(FIELD(h->palette_max_size));
  s.Ue(FIELD(h->delta_palette_max_predictor_size));
  if (h->palette_max_size == 0) SYNTAX_REQUIRE(s, h->delta_palette_max_predictor_size, ==, 0);
  s.Bits(1, FIELD(h->sps_palette_predictor_initializers_present_flag));
  if (!h->sps_palette_predictor_initializers_present_flag) return;
  s.Ue(FIELD(h->sps_num_palette_predictor_initializers_minus1));
  // Widened before adding, since two 32-bit values from the stream could wrap to a small sum.
  const uint64_t PaletteMaxPredictorSize = uint64_t{h->palette_max_size} + h->delta_palette_max_predictor_size;
  SYNTAX_REQUIRE(s, h->sps_num_palette_predictor_initializers_minus1, <=, PaletteMaxPredictorSize);
  // The count is also formed in 64 bits, so that the largest field value plus 1 doesn't become 0.
  // Monochrome entries have luma alone, and the bit depths give the width of the samples.
  const HevcPaletteShape shape{h->sps_num_palette_predictor_initializers_minus1 + uint64_t{1},
                               sps->chroma_format_idc == kHevcMonochrome, sps->bit_depth_luma_minus8,
                               sps->bit_depth_chroma_minus8};
  PaletteEntries(s, shape, FIELD(h->sps_palette_predictor_initializer));
}

}  // namespace

void sps_range_extension_OP(CodecPass& s, sps_range_extension* h) {
  s.Bits(1, FIELD(h->transform_skip_rotation_enabled_flag));
  s.Bits(1, FIELD(h->transform_skip_context_enabled_flag));
  s.Bits(1, FIELD(h->implicit_rdpcm_enabled_flag));
  s.Bits(1, FIELD(h->explicit_rdpcm_enabled_flag));
  s.Bits(1, FIELD(h->extended_precision_processing_flag));
  s.Bits(1, FIELD(h->intra_smoothing_disabled_flag));
  s.Bits(1, FIELD(h->high_precision_offsets_enabled_flag));
  s.Bits(1, FIELD(h->persistent_rice_adaptation_enabled_flag));
  s.Bits(1, FIELD(h->cabac_bypass_alignment_enabled_flag));
}

// Needs the SPS for its chroma format and bit depths, which `PictureFormat` must have handled
// already.
void sps_scc_extension_OP(CodecPass& s, sps_scc_extension* h, const hevc_sps* sps) {
  const CodecPass::Scope scope(s, __func__);
  s.Bits(1, FIELD(h->sps_curr_pic_ref_enabled_flag));
  s.Bits(1, FIELD(h->palette_mode_enabled_flag));
  if (h->palette_mode_enabled_flag) Palette(s, h, sps);
  s.Bits(2, FIELD(h->motion_vector_resolution_control_idc));
  s.Bits(1, FIELD(h->intra_boundary_filtering_disabled_flag));
}

void sps_rbsp_OP(CodecPass& s, hevc_sps* sps) {
  const CodecPass::Scope scope(s, __func__);
  s.Bits(4, FIELD(sps->sps_video_parameter_set_id));
  s.Bits(3, FIELD(sps->sps_max_sub_layers_minus1));
  // Three bits can hold 7, which is not allowed. The value sizes the sub-layer loops here and in
  // the profile syntax, so it is checked before either uses it.
  SYNTAX_REQUIRE_RANGE(s, sps->sps_max_sub_layers_minus1, 0, 6);
  s.Bits(1, FIELD(sps->sps_temporal_id_nesting_flag));
  profile_tier_level_OP(s, &sps->profile_tier_level, true, sps->sps_max_sub_layers_minus1);
  s.Ue(FIELD(sps->sps_seq_parameter_set_id));
  SYNTAX_REQUIRE(s, sps->sps_seq_parameter_set_id, <, HEVC_SEQ_PARAMETER_SET_COUNT);
  // The NAL unit record already carries this ID, and the payload has to agree with it. On a read,
  // `nalu` must thus be filled beforehand.
  SYNTAX_REQUIRE(s, sps->sps_seq_parameter_set_id, ==, sps->nalu.sps_seq_parameter_set_id);
  PictureFormat(s, sps);
  // Has to stay ahead of `ReferencePictures`, which takes the width of its long-term entries from
  // it.
  s.Ue(FIELD(sps->log2_max_pic_order_cnt_lsb_minus4));
  SYNTAX_REQUIRE(s, sps->log2_max_pic_order_cnt_lsb_minus4, <=, 12);
  SubLayerOrdering(s, sps);
  BlockSizes(s, sps);
  CodingTools(s, sps);
  ReferencePictures(s, sps);
  s.Bits(1, FIELD(sps->sps_temporal_mvp_enabled_flag));
  s.Bits(1, FIELD(sps->strong_intra_smoothing_enabled_flag));
  s.Bits(1, FIELD(sps->vui_parameters_present_flag));
  if (sps->vui_parameters_present_flag) hevc_vui_parameters_OP(s, sps, &sps->vui_parameters);
  s.Bits(1, FIELD(sps->sps_extension_present_flag));
  if (sps->sps_extension_present_flag) Extensions(s, sps);
  s.TrailingBits();
}

}  // namespace bitstream
