/*
 * Walks the VUI syntax in bitstream order, one helper for each optional group, on a CodecPass
 * shared by reads and writes. A group opens with a presence flag, and its helper returns at once
 * when that is 0, leaving the group's other fields untouched. The order of calls is the format
 * itself, so moving one would misplace the bits after it.
 */
#include "bitstream/hevc/vui.h"

#include "bitstream/common/video_ratios.h"
#include "bitstream/hevc/sps.h"

namespace bitstream {
namespace {

void AspectRatio(CodecPass& s, hevc_vui* vui) {
  s.Bits(1, FIELD(vui->aspect_ratio_info_present_flag));
  if (!vui->aspect_ratio_info_present_flag) return;
  s.Bits(8, FIELD(vui->aspect_ratio_idc));
  // Only kExtendedSar is followed by an explicit width and height; for other values the two fields
  // keep what they held.
  if (vui->aspect_ratio_idc != kExtendedSar) return;
  s.Bits(16, FIELD(vui->sar_width));
  s.Bits(16, FIELD(vui->sar_height));
}

void VideoSignalType(CodecPass& s, hevc_vui* vui) {
  s.Bits(1, FIELD(vui->video_signal_type_present_flag));
  if (!vui->video_signal_type_present_flag) return;
  s.Bits(3, FIELD(vui->video_format));
  s.Bits(1, FIELD(vui->video_full_range_flag));
  s.Bits(1, FIELD(vui->colour_description_present_flag));
  // The colour description is a group within this group, so its three codes need both flags set.
  if (!vui->colour_description_present_flag) return;
  s.Bits(8, FIELD(vui->colour_primaries));
  s.Bits(8, FIELD(vui->transfer_characteristics));
  s.Bits(8, FIELD(vui->matrix_coeffs));
}

void ChromaLocation(CodecPass& s, hevc_vui* vui) {
  s.Bits(1, FIELD(vui->chroma_loc_info_present_flag));
  if (!vui->chroma_loc_info_present_flag) return;
  s.Ue(FIELD(vui->chroma_sample_loc_type_top_field));
  s.Ue(FIELD(vui->chroma_sample_loc_type_bottom_field));
}

// These offsets are only stored: DeriveDisplay crops by the conformance window and does not use
// them.
void DefaultDisplayWindow(CodecPass& s, hevc_vui* vui) {
  s.Bits(1, FIELD(vui->default_display_window_flag));
  if (!vui->default_display_window_flag) return;
  s.Ue(FIELD(vui->def_disp_win_left_offset));
  s.Ue(FIELD(vui->def_disp_win_right_offset));
  s.Ue(FIELD(vui->def_disp_win_top_offset));
  s.Ue(FIELD(vui->def_disp_win_bottom_offset));
}

// `sps` is needed just for its sub-layer count, which must therefore have been read before the
// VUI.
void Timing(CodecPass& s, const hevc_sps* sps, hevc_vui* vui) {
  s.Bits(1, FIELD(vui->vui_timing_info_present_flag));
  if (!vui->vui_timing_info_present_flag) return;
  s.Bits(32, FIELD(vui->vui_num_units_in_tick));
  s.Bits(32, FIELD(vui->vui_time_scale));
  s.Bits(1, FIELD(vui->vui_poc_proportional_to_timing_flag));
  if (vui->vui_poc_proportional_to_timing_flag) s.Ue(FIELD(vui->vui_num_ticks_poc_diff_one_minus1));
  s.Bits(1, FIELD(vui->vui_hrd_parameters_present_flag));
  if (vui->vui_hrd_parameters_present_flag) {
    // A VUI has no earlier HRD to borrow from, so the common part is always coded here, unlike in
    // the VPS. DeriveBitRate later takes the bit rate from this record.
    hevc_hrd_parameters_OP(s, &vui->hrd_parameters, true, sps->sps_max_sub_layers_minus1);
  }
}

void BitstreamRestriction(CodecPass& s, hevc_vui* vui) {
  s.Bits(1, FIELD(vui->bitstream_restriction_flag));
  if (!vui->bitstream_restriction_flag) return;
  s.Bits(1, FIELD(vui->tiles_fixed_structure_flag));
  s.Bits(1, FIELD(vui->motion_vectors_over_pic_boundaries_flag));
  s.Bits(1, FIELD(vui->restricted_ref_pic_lists_flag));
  s.Ue(FIELD(vui->min_spatial_segmentation_idc));
  s.Ue(FIELD(vui->max_bytes_per_pic_denom));
  s.Ue(FIELD(vui->max_bits_per_min_cu_denom));
  s.Ue(FIELD(vui->log2_max_mv_length_horizontal));
  s.Ue(FIELD(vui->log2_max_mv_length_vertical));
}

}  // namespace

void hevc_vui_parameters_OP(CodecPass& s, const hevc_sps* sps, hevc_vui* vui) {
  AspectRatio(s, vui);
  s.Bits(1, FIELD(vui->overscan_info_present_flag));
  if (vui->overscan_info_present_flag) s.Bits(1, FIELD(vui->overscan_appropriate_flag));
  VideoSignalType(s, vui);
  ChromaLocation(s, vui);
  s.Bits(1, FIELD(vui->neutral_chroma_indication_flag));
  // Both this flag and the next must be set for DeriveDisplay to count two pictures to a frame.
  s.Bits(1, FIELD(vui->field_seq_flag));
  s.Bits(1, FIELD(vui->frame_field_info_present_flag));
  DefaultDisplayWindow(s, vui);
  Timing(s, sps, vui);
  BitstreamRestriction(s, vui);
}

}  // namespace bitstream
