// The AVC sequence parameter set and its extension (H.264 7.3.2.1), with the values derived from them.
// Twin of spl/h264/sps.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/avc/nal_unit.h"
#include "bitstream/avc/scaling_list.h"
#include "bitstream/avc/vui.h"
#include "bitstream/common/parameter_sets.h"

namespace bitstream {

struct avc_sps : avc_scaling_lists {
  avc_nalu nalu{};
  uint8_t profile_idc{};
  uint8_t constraint_set0_flag{};
  uint8_t constraint_set1_flag{};
  uint8_t constraint_set2_flag{};
  uint8_t constraint_set3_flag{};
  uint8_t constraint_set4_flag{};
  uint8_t constraint_set5_flag{};
  uint8_t level_idc{};
  uint32_t seq_parameter_set_id{};
  uint32_t chroma_format_idc{};
  uint8_t separate_colour_plane_flag{};
  uint32_t bit_depth_luma_minus8{};
  uint32_t bit_depth_chroma_minus8{};
  uint8_t qpprime_y_zero_transform_bypass_flag{};
  uint8_t seq_scaling_matrix_present_flag{};
  std::array<uint8_t, 12> seq_scaling_list_present_flag{};
  uint32_t log2_max_frame_num_minus4{};
  uint32_t pic_order_cnt_type{};
  uint32_t log2_max_pic_order_cnt_lsb_minus4{};
  uint8_t delta_pic_order_always_zero_flag{};
  int32_t offset_for_non_ref_pic{};
  int32_t offset_for_top_to_bottom_field{};
  uint32_t num_ref_frames_in_pic_order_cnt_cycle{};
  std::array<int32_t, 255> offset_for_ref_frame{};
  uint32_t max_num_ref_frames{};
  uint8_t gaps_in_frame_num_value_allowed_flag{};
  uint32_t pic_width_in_mbs_minus1{};
  uint32_t pic_height_in_map_units_minus1{};
  uint8_t frame_mbs_only_flag{};
  uint8_t mb_adaptive_frame_field_flag{};
  uint8_t direct_8x8_inference_flag{};
  uint8_t frame_cropping_flag{};
  uint32_t frame_crop_left_offset{};
  uint32_t frame_crop_right_offset{};
  uint32_t frame_crop_top_offset{};
  uint32_t frame_crop_bottom_offset{};
  uint8_t vui_parameters_present_flag{};  ///< Cleared by the read when the VUI fails a check.
  avc_vui vui_parameters{};
  std::vector<uint8_t> raw;  ///< The bytes it was read from, with the start code if the context began with one.

  // Set by `DeriveAvcSps`.
  uint32_t level_index{};  ///< The level's row in Table A-1, from 1; 0 for an unknown level.
  uint32_t ChromaArrayType{};
  uint32_t SubWidthC{};
  uint32_t SubHeightC{};
  uint32_t MbWidthC{};
  uint32_t MbHeightC{};
  uint32_t BitDepthY{};
  int32_t QpBdOffsetY{};
  uint32_t BitDepthC{};
  int32_t QpBdOffsetC{};
  uint32_t MaxFrameNum{};
  int64_t ExpectedDeltaPerPicOrderCntCycle{};
  uint32_t PicWidthInMbs{};
  uint32_t PicWidthInSamplesL{};
  uint32_t PicWidthInSamplesC{};
  uint32_t PicHeightInMapUnits{};
  uint32_t PicSizeInMapUnits{};
  uint32_t FrameHeightInMbs{};
  uint32_t MaxDpbFrames{};
  uint32_t display_width{};
  uint32_t display_height{};
  uint32_t frame_rate_num{};
  uint32_t frame_rate_den{};
  uint32_t aspect_ratio_num{};
  uint32_t aspect_ratio_den{};
  uint64_t bit_rate{};  ///< This and the next two: of the first schedule of the first HRD.
  uint64_t cpb_size{};
  uint8_t cbr{};
};

struct avc_sps_ext {
  avc_nalu nalu{};
  uint32_t seq_parameter_set_id{};
  uint32_t aux_format_idc{};
  uint32_t bit_depth_aux_minus8{};
  uint8_t alpha_incr_flag{};
  uint32_t alpha_opaque_value{};
  uint32_t alpha_transparent_value{};
  uint8_t additional_extension_flag{};
  std::vector<uint8_t> raw;
};

using AvcSpsArray = ParameterSets<avc_sps, AVC_SEQ_PARAMETER_SET_COUNT>;
using AvcSpsExtArray = ParameterSets<avc_sps_ext, AVC_SEQ_PARAMETER_SET_COUNT>;

/// Release what the record owns, not the record.
inline void avc_sps_free(avc_sps* sps) { avc_raw_free(sps->raw); }
inline void avc_sps_ext_free(avc_sps_ext* ext) { avc_raw_free(ext->raw); }

/// Whether the profile's sequence parameter sets state chroma format, bit depths and scaling lists.
bool HasAvcFidelityRange(uint8_t profile_idc);

/// With its trailing bits. A read expects a cleared record whose `nalu` is filled.
void sps_data_OP(CodecPass& s, avc_sps* sps);
CODEC_OPERATIONS(sps_data, kAvcSyntax);

void sps_ext_rbsp_OP(CodecPass& s, avc_sps_ext* sps_ext);
CODEC_OPERATIONS(sps_ext_rbsp, kAvcSyntax);

/// Fills in the defaults and derived values of a record just read. `kBadData` when its references exceed its picture
/// buffer or its cropping leaves no picture.
Result DeriveAvcSps(avc_sps& sps);

}  // namespace bitstream
