// The H.264 picture parameter set, without the fields that the High profiles append.
// Twin of bitstream/avc/pps.h: that one has the whole syntax to print and write, this one what the demultiplexer needs.
#pragma once

#include <bit>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/h264/nal_unit.h"

namespace SPL_H264 {

/// The width of slice_group_id for `n` slice groups; at least 1.
constexpr uint32_t CeilLog2(uint32_t n) { return n < 3 ? 1 : static_cast<uint32_t>(std::bit_width(n - 1)); }

class H264HdrPictParSet : public H264HdrNU {
 public:
  static constexpr uint32_t kMaxId = 255;

  bool Parse(const uint8_t* data, uint32_t size) override;
  bool ParseNal(const uint8_t* nal, uint32_t size);

  uint32_t GetId() const { return pic_parameter_set_id; }
  bool HasIdInRange() const { return GetId() <= kMaxId; }

  uint32_t pic_parameter_set_id = 0;
  uint32_t seq_parameter_set_id = 0;
  uint8_t entropy_coding_mode_flag = 0;
  uint8_t bottom_field_pic_order_in_frame_present_flag = 0;
  uint32_t num_slice_groups_minus1 = 0;
  uint8_t slice_group_map_type = 0;
  uint8_t slice_group_change_direction_flag = 0;
  uint32_t slice_group_change_rate_minus1 = 0;
  uint32_t pic_size_in_map_units_minus1 = 0;
  uint32_t num_ref_idx_l0_default_active_minus1 = 0;
  uint32_t num_ref_idx_l1_default_active_minus1 = 0;
  uint8_t weighted_pred_flag = 0;
  uint8_t weighted_bipred_idc = 0;
  int32_t pic_init_qp_minus26 = 0;
  int32_t pic_init_qs_minus26 = 0;
  int32_t chroma_qp_index_offset = 0;
  uint8_t deblocking_filter_control_present_flag = 0;
  uint8_t constrained_intra_pred_flag = 0;
  uint8_t redundant_pic_cnt_present_flag = 0;
  uint8_t more_rbsp_data = 0;  ///< transform_8x8_mode_flag and what follows it are present.

 private:
  void ParseSliceGroupMap(SPL::BitstreamReader& reader);
};

}  // namespace SPL_H264
