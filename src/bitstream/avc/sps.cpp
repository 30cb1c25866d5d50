/*
 * Codes the AVC sequence parameter set and its extension field by field through a `CodecPass`, so
 * one function fixes the field order for whichever pass runs it. `sps_data_OP` calls the local
 * helpers in bitstream order, and later branches test fields coded earlier, which makes the order
 * of calls part of the format. A field whose branch is not taken keeps what the record held, so a
 * read has to start from a cleared record.
 */
#include "bitstream/avc/sps.h"

#include <algorithm>

namespace bitstream {
namespace {

void ProfileAndLevel(CodecPass& s, avc_sps* sps) {
  s.Bits(8, FIELD(sps->profile_idc));
  s.Bits(1, FIELD(sps->constraint_set0_flag));
  s.Bits(1, FIELD(sps->constraint_set1_flag));
  s.Bits(1, FIELD(sps->constraint_set2_flag));
  s.Bits(1, FIELD(sps->constraint_set3_flag));
  s.Bits(1, FIELD(sps->constraint_set4_flag));
  s.Bits(1, FIELD(sps->constraint_set5_flag));
  uint8_t reserved_value = 0;
  s.Bits(2, FIELD(reserved_value));
  // The reserved bits live in a local, so the record does not keep them and a write puts out
  // zeros.
  SYNTAX_REQUIRE(s, reserved_value, ==, 0);
  s.Bits(8, FIELD(sps->level_idc));
}

void FidelityRange(CodecPass& s, avc_sps* sps) {
  s.Ue(FIELD(sps->chroma_format_idc));
  SYNTAX_REQUIRE(s, sps->chroma_format_idc, <=, 3);
  if (sps->chroma_format_idc == kAvcChroma444) s.Bits(1, FIELD(sps->separate_colour_plane_flag));
  s.Ue(FIELD(sps->bit_depth_luma_minus8));
  // Holds the luma depth to at most 8 + 6 = 14 bits; the chroma check below does the same.
  SYNTAX_REQUIRE(s, sps->bit_depth_luma_minus8, <=, 6);
  s.Ue(FIELD(sps->bit_depth_chroma_minus8));
  SYNTAX_REQUIRE(s, sps->bit_depth_chroma_minus8, <=, 6);
  s.Bits(1, FIELD(sps->qpprime_y_zero_transform_bypass_flag));
  s.Bits(1, FIELD(sps->seq_scaling_matrix_present_flag));
  if (!sps->seq_scaling_matrix_present_flag) return;
  // Six 4x4 lists come first, then two 8x8 lists, or six in 4:4:4, where Cb and Cr have their own.
  for (size_t i : s.Each(sps->chroma_format_idc == kAvcChroma444 ? 12 : 8, sps->seq_scaling_list_present_flag)) {
    s.Bits(1, FIELD(sps->seq_scaling_list_present_flag[i]));
    if (sps->seq_scaling_list_present_flag[i]) AvcScalingList(s, sps, i);
  }
}

void PictureOrder(CodecPass& s, avc_sps* sps) {
  s.Ue(FIELD(sps->pic_order_cnt_type));
  SYNTAX_REQUIRE(s, sps->pic_order_cnt_type, <=, 2);
  // Type 2 has no branch because it carries no further fields: output order follows decoding
  // order.
  if (sps->pic_order_cnt_type == 0) {
    s.Ue(FIELD(sps->log2_max_pic_order_cnt_lsb_minus4));
    SYNTAX_REQUIRE(s, sps->log2_max_pic_order_cnt_lsb_minus4, <=, 12);
  } else if (sps->pic_order_cnt_type == 1) {
    s.Bits(1, FIELD(sps->delta_pic_order_always_zero_flag));
    s.Se(FIELD(sps->offset_for_non_ref_pic));
    s.Se(FIELD(sps->offset_for_top_to_bottom_field));
    s.Ue(FIELD(sps->num_ref_frames_in_pic_order_cnt_cycle));
    // 255 is the size of `offset_for_ref_frame`. `DeriveAvcSps` takes a span of this many entries
    // and relies on the bound too.
    SYNTAX_REQUIRE(s, sps->num_ref_frames_in_pic_order_cnt_cycle, <=, 255);
    for (size_t i : s.Each(sps->num_ref_frames_in_pic_order_cnt_cycle, sps->offset_for_ref_frame)) {
      s.Se(FIELD(sps->offset_for_ref_frame[i]));
    }
  }
}

void Geometry(CodecPass& s, avc_sps* sps) {
  s.Ue(FIELD(sps->pic_width_in_mbs_minus1));
  SYNTAX_REQUIRE(s, sps->pic_width_in_mbs_minus1, <=, 32768 / 16);
  s.Ue(FIELD(sps->pic_height_in_map_units_minus1));
  SYNTAX_REQUIRE(s, sps->pic_height_in_map_units_minus1, <=, 32768 / 16);
  s.Bits(1, FIELD(sps->frame_mbs_only_flag));
  if (!sps->frame_mbs_only_flag) s.Bits(1, FIELD(sps->mb_adaptive_frame_field_flag));
  s.Bits(1, FIELD(sps->direct_8x8_inference_flag));
  s.Bits(1, FIELD(sps->frame_cropping_flag));
  // The offsets count crop units, not samples. Whether they leave a picture is decided in
  // `DeriveAvcSps`, once the coded size is known.
  if (sps->frame_cropping_flag) {
    s.Ue(FIELD(sps->frame_crop_left_offset));
    s.Ue(FIELD(sps->frame_crop_right_offset));
    s.Ue(FIELD(sps->frame_crop_top_offset));
    s.Ue(FIELD(sps->frame_crop_bottom_offset));
  }
}

/// The pictures can be decoded without the VUI, so a bad one is dropped and the rest of the unit passed over.
void OptionalVui(CodecPass& s, avc_sps* sps) {
  const Result result = s.Try([&] { vui_parameters_OP(s, &sps->vui_parameters); });
  if (IsWarning(result)) {
    // With the flag cleared, a later pass over this record goes from the flag straight to the
    // trailing bits.
    sps->vui_parameters_present_flag = 0;
    SkipBits(s.context(), BitsLeft(s.context()));
  } else {
    s.Fail(result);
  }
}

}  // namespace

bool HasAvcFidelityRange(uint8_t profile_idc) {
  constexpr uint8_t kProfiles[] = {kAvcHigh,         kAvcHigh10,        kAvcHigh422,
                                   kAvcHigh444,      kAvcCavlc444,      kAvcScalableBaseline,
                                   kAvcScalableHigh, kAvcMultiviewHigh, kAvcStereoHigh};
  return std::ranges::count(kProfiles, profile_idc) != 0;
}

void sps_data_OP(CodecPass& s, avc_sps* sps) {
  const CodecPass::Scope scope(s, __func__);
  ProfileAndLevel(s, sps);
  s.Ue(FIELD(sps->seq_parameter_set_id));
  SYNTAX_REQUIRE(s, sps->seq_parameter_set_id, <, AVC_SEQ_PARAMETER_SET_COUNT);
  // `nalu.seq_parameter_set_id` must be set before this call, or a valid unit fails here.
  SYNTAX_REQUIRE(s, sps->seq_parameter_set_id, ==, sps->nalu.seq_parameter_set_id);
  if (HasAvcFidelityRange(sps->profile_idc)) {
    FidelityRange(s, sps);
  } else if (s.checking()) {
    sps->chroma_format_idc = kAvcChroma420;
  }
  s.Ue(FIELD(sps->log2_max_frame_num_minus4));
  SYNTAX_REQUIRE(s, sps->log2_max_frame_num_minus4, <=, 12);
  PictureOrder(s, sps);
  s.Ue(FIELD(sps->max_num_ref_frames));
  s.Bits(1, FIELD(sps->gaps_in_frame_num_value_allowed_flag));
  Geometry(s, sps);
  s.Bits(1, FIELD(sps->vui_parameters_present_flag));
  if (sps->vui_parameters_present_flag) OptionalVui(s, sps);
  s.TrailingBits();
}

void sps_ext_rbsp_OP(CodecPass& s, avc_sps_ext* sps_ext) {
  s.Ue(FIELD(sps_ext->seq_parameter_set_id));
  SYNTAX_REQUIRE_RANGE(s, sps_ext->seq_parameter_set_id, 0, 31);
  SYNTAX_REQUIRE(s, sps_ext->seq_parameter_set_id, ==, sps_ext->nalu.seq_parameter_set_id);
  s.Ue(FIELD(sps_ext->aux_format_idc));
  if (sps_ext->aux_format_idc != 0) {
    s.Ue(FIELD(sps_ext->bit_depth_aux_minus8));
    // Checked before the value serves as a length below: the alpha values take one bit more than
    // the auxiliary depth, so 0 gives 9 bits and 4 gives 13.
    SYNTAX_REQUIRE_RANGE(s, sps_ext->bit_depth_aux_minus8, 0, 4);
    s.Bits(1, FIELD(sps_ext->alpha_incr_flag));
    s.Bits(sps_ext->bit_depth_aux_minus8 + 9, FIELD(sps_ext->alpha_opaque_value));
    s.Bits(sps_ext->bit_depth_aux_minus8 + 9, FIELD(sps_ext->alpha_transparent_value));
  }
  s.Bits(1, FIELD(sps_ext->additional_extension_flag));
  s.TrailingBits();
}

}  // namespace bitstream
