// The AVC picture parameter set (H.264 7.3.2.2).
// Twin of spl/h264/pps.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/avc/sps.h"

namespace bitstream {

/// slice_group_map_type.
enum AvcSliceGroupMap : uint32_t {
  kAvcMapInterleaved,
  kAvcMapDispersed,
  kAvcMapForeground,
  kAvcMapBoxOut,
  kAvcMapRasterScan,
  kAvcMapWipe,
  kAvcMapExplicit,
};

struct avc_pps : avc_scaling_lists {
  avc_nalu nalu{};
  uint32_t pic_parameter_set_id{};
  uint32_t seq_parameter_set_id{};
  uint8_t entropy_coding_mode_flag{};
  uint8_t bottom_field_pic_order_in_frame_present_flag{};
  uint32_t num_slice_groups_minus1{};
  uint32_t slice_group_map_type{};
  std::array<uint32_t, 8> run_length_minus1{};
  std::array<uint32_t, 7> top_left{};
  std::array<uint32_t, 7> bottom_right{};
  uint8_t slice_group_change_direction_flag{};
  uint32_t slice_group_change_rate_minus1{};
  uint32_t pic_size_in_map_units_minus1{};
  std::vector<uint8_t> slice_group_id;
  uint32_t num_ref_idx_l0_default_active_minus1{};
  uint32_t num_ref_idx_l1_default_active_minus1{};
  uint8_t weighted_pred_flag{};
  uint8_t weighted_bipred_idc{};
  int32_t pic_init_qp_minus26{};
  int32_t pic_init_qs_minus26{};
  int32_t chroma_qp_index_offset{};
  uint8_t deblocking_filter_control_present_flag{};
  uint8_t constrained_intra_pred_flag{};
  uint8_t redundant_pic_cnt_present_flag{};
  uint8_t transform_8x8_mode_flag{};
  uint8_t pic_scaling_matrix_present_flag{};
  std::array<uint8_t, 12> pic_scaling_list_present_flag{};
  int32_t second_chroma_qp_index_offset{};
  std::vector<uint8_t> raw;  ///< As in `avc_sps`.

  /// Whether the slice groups grow from picture to picture, so that slices carry slice_group_change_cycle.
  bool HasChangingSliceGroups() const {
    return num_slice_groups_minus1 > 0 && InRange(slice_group_map_type, kAvcMapBoxOut, kAvcMapWipe);
  }
};

using AvcPpsArray = ParameterSets<avc_pps, AVC_PIC_PARAMETER_SET_COUNT>;

/// Releases what the record owns, not the record.
inline void avc_pps_free(avc_pps* pps) {
  pps->slice_group_id = {};
  avc_raw_free(pps->raw);
}

/// Each pass fails with `kBadData` unless the sequence parameter set that the record names is stored. A read expects
/// a cleared record whose `nalu` is filled.
void pps_rbsp_OP(CodecPass& s, const AvcSpsArray& sps_array, avc_pps* pps);
CODEC_OPERATIONS(pps_rbsp, kAvcSyntax);

}  // namespace bitstream
