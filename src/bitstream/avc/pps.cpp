/*
 * Codes the picture parameter set, reading and writing by the same statements. pps_rbsp_OP must
 * first find the sequence parameter set that the record names: its profile limits the slice groups
 * and bears on the closing extension, and its chroma format sets the number of scaling lists.
 * SliceGroupMap and FidelityRange code the two optional parts.
 */
#include "bitstream/avc/pps.h"

#include <bit>

namespace bitstream {
namespace {

// A Baseline stream with constraint_set1_flag also obeys the Main profile, which has no slice
// groups.
bool is_avc_baseline(const avc_sps* sps) { return sps->profile_idc == kAvcBaseline && !sps->constraint_set1_flag; }
bool is_avc_extended(const avc_sps* sps) { return sps->profile_idc == kAvcExtended || sps->constraint_set2_flag; }

// Runs only with two or more slice groups. The dispersed type has no parameters and matches no
// branch.
void SliceGroupMap(CodecPass& s, avc_pps* pps) {
  s.Ue(FIELD(pps->slice_group_map_type));
  SYNTAX_REQUIRE(s, pps->slice_group_map_type, <=, 6);
  if (pps->slice_group_map_type == kAvcMapInterleaved) {
    for (size_t i : s.Each(pps->num_slice_groups_minus1 + 1, pps->run_length_minus1)) {
      s.Ue(FIELD(pps->run_length_minus1[i]));
    }
  } else if (pps->slice_group_map_type == kAvcMapForeground) {
    // One rectangle fewer than there are groups, since the last group is the background and takes
    // what is left.
    for (size_t i : s.Each(pps->num_slice_groups_minus1, pps->top_left)) {
      s.Ue(FIELD(pps->top_left[i]));
      s.Ue(FIELD(pps->bottom_right[i]));
    }
  } else if (pps->HasChangingSliceGroups()) {
    s.Bits(1, FIELD(pps->slice_group_change_direction_flag));
    s.Ue(FIELD(pps->slice_group_change_rate_minus1));
  } else if (pps->slice_group_map_type == kAvcMapExplicit) {
    s.Ue(FIELD(pps->pic_size_in_map_units_minus1));
    // The bits that hold the highest group number: 2 for three or four groups, 3 for five.
    const auto bits = static_cast<unsigned>(std::bit_width(pps->num_slice_groups_minus1));
    for (size_t i : s.Each(pps->pic_size_in_map_units_minus1 + 1, pps->slice_group_id, bits)) {
      s.Bits(bits, FIELD(pps->slice_group_id[i]));
    }
  }
}

void FidelityRange(CodecPass& s, const avc_sps* sps, avc_pps* pps) {
  s.Bits(1, FIELD(pps->transform_8x8_mode_flag));
  s.Bits(1, FIELD(pps->pic_scaling_matrix_present_flag));
  if (pps->pic_scaling_matrix_present_flag) {
    // With 8x8 transforms this makes 8 lists in all, or 12 for 4:4:4, which fills the flag array;
    // without them only the six 4x4 lists are coded.
    const unsigned lists_8x8 = sps->chroma_format_idc == kAvcChroma444 ? 6 : 2;
    for (size_t i : s.Each(6 + lists_8x8 * pps->transform_8x8_mode_flag, pps->pic_scaling_list_present_flag)) {
      s.Bits(1, FIELD(pps->pic_scaling_list_present_flag[i]));
      if (pps->pic_scaling_list_present_flag[i]) AvcScalingList(s, pps, i);
    }
  }
  s.Se(FIELD(pps->second_chroma_qp_index_offset));
}

}  // namespace

void pps_rbsp_OP(CodecPass& s, const AvcSpsArray& sps_array, avc_pps* pps) {
  const CodecPass::Scope scope(s, __func__);
  s.Ue(FIELD(pps->pic_parameter_set_id));
  SYNTAX_REQUIRE(s, pps->pic_parameter_set_id, <, AVC_PIC_PARAMETER_SET_COUNT);
  // The header's look ahead has already put this number into nalu, so the two must agree.
  SYNTAX_REQUIRE(s, pps->pic_parameter_set_id, ==, pps->nalu.pic_parameter_set_id);
  s.Ue(FIELD(pps->seq_parameter_set_id));
  SYNTAX_REQUIRE(s, pps->seq_parameter_set_id, <, AVC_SEQ_PARAMETER_SET_COUNT);
  const avc_sps* sps = FindParameterSet(sps_array, pps->seq_parameter_set_id);
  if (!s.Ensure(sps != nullptr)) return;

  s.Bits(1, FIELD(pps->entropy_coding_mode_flag));
  s.Bits(1, FIELD(pps->bottom_field_pic_order_in_frame_present_flag));
  s.Ue(FIELD(pps->num_slice_groups_minus1));
  SYNTAX_REQUIRE(s, pps->num_slice_groups_minus1, <=, (is_avc_baseline(sps) || is_avc_extended(sps)) ? 7 : 0);
  if (pps->num_slice_groups_minus1 > 0) SliceGroupMap(s, pps);
  s.Ue(FIELD(pps->num_ref_idx_l0_default_active_minus1));
  SYNTAX_REQUIRE(s, pps->num_ref_idx_l0_default_active_minus1, <=, 31);
  s.Ue(FIELD(pps->num_ref_idx_l1_default_active_minus1));
  SYNTAX_REQUIRE(s, pps->num_ref_idx_l1_default_active_minus1, <=, 31);
  s.Bits(1, FIELD(pps->weighted_pred_flag));
  s.Bits(2, FIELD(pps->weighted_bipred_idc));
  s.Se(FIELD(pps->pic_init_qp_minus26));
  s.Se(FIELD(pps->pic_init_qs_minus26));
  s.Se(FIELD(pps->chroma_qp_index_offset));
  s.Bits(1, FIELD(pps->deblocking_filter_control_present_flag));
  s.Bits(1, FIELD(pps->constrained_intra_pred_flag));
  s.Bits(1, FIELD(pps->redundant_pic_cnt_present_flag));

  // A read takes the extension to be there when data is left before the trailing bits; the other
  // passes go by the profile.
  if (s.reading() ? s.MoreRbspData() : sps->profile_idc >= kAvcHigh || HasAvcFidelityRange(sps->profile_idc)) {
    FidelityRange(s, sps, pps);
  } else if (s.checking()) {
    // When it is not coded, the second offset equals the first.
    pps->second_chroma_qp_index_offset = pps->chroma_qp_index_offset;
  }
  s.TrailingBits();
}

}  // namespace bitstream
