// The SEI payloads of scalable streams (ISO/IEC 14496-10, G.13.1) that hold more than one value.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"

namespace SPL_H264 {

/// One layer of the scalability information. Of each list, the last entry is kept.
class H264ScalableLayer {
 public:
  /// False when a count is implausible, which ends the record there.
  bool Read(SPL::BitstreamReader& reader);

  // Holds the id as coded, with no range check, unlike in H264LayerDependencyChange.
  uint32_t layer_id = 0;
  uint8_t priority_id = 0;
  uint8_t discardable_flag = 0;
  uint8_t dependency_id = 0;
  uint8_t quality_id = 0;
  uint8_t temporal_id = 0;
  uint8_t sub_pic_layer_flag = 0;
  uint8_t sub_region_layer_flag = 0;
  uint8_t iroi_division_info_present_flag = 0;
  uint8_t profile_level_info_present_flag = 0;
  uint8_t bitrate_info_present_flag = 0;
  uint8_t frm_rate_info_present_flag = 0;
  uint8_t frm_size_info_present_flag = 0;
  uint8_t layer_dependency_info_present_flag = 0;
  uint8_t parameter_sets_info_present_flag = 0;
  uint8_t bitstream_restriction_info_present_flag = 0;
  uint8_t exact_inter_layer_pred_flag = 0;
  // Read only with sub_pic_layer_flag or iroi_division_info_present_flag; 0 otherwise.
  uint8_t exact_sample_value_match_flag = 0;
  uint8_t layer_conversion_flag = 0;
  uint8_t layer_output_flag = 0;

  uint32_t layer_profile_level_idc = 0;
  uint16_t avg_bitrate = 0;
  uint16_t max_bitrate_layer = 0;
  uint16_t max_bitrate_layer_representation = 0;
  uint16_t max_bitrate_calc_window = 0;
  uint8_t constant_frm_rate_idc = 0;
  uint16_t avg_frm_rate = 0;
  // In macroblocks less one: 119 means 120 macroblocks, or 1920 luma samples. As 0 is also the
  // default, look at the present flags to tell a width of one macroblock from an absent one.
  uint32_t frm_width_in_mbs_minus1 = 0;
  uint32_t frm_height_in_mbs_minus1 = 0;

  uint32_t base_region_layer_id = 0;
  uint8_t dynamic_rect_flag = 0;
  uint16_t horizontal_offset = 0;
  uint16_t vertical_offset = 0;
  uint16_t region_width = 0;
  uint16_t region_height = 0;
  uint32_t roi_id = 0;
  uint8_t iroi_grid_flag = 0;
  uint32_t grid_width_in_mbs_minus1 = 0;
  uint32_t grid_height_in_mbs_minus1 = 0;
  // 0 stands for one region, but also for no list at all, as when iroi_grid_flag is set.
  uint32_t num_rois_minus1 = 0;
  uint32_t first_mb_in_roi = 0;
  uint32_t roi_width_in_mbs_minus1 = 0;
  uint32_t roi_height_in_mbs_minus1 = 0;

  // A plain count, where 0 means an empty list. The three parameter set counts below are coded as
  // length less one.
  uint32_t num_directly_dependent_layers = 0;
  uint32_t directly_dependent_layer_id_delta_minus1 = 0;
  // Takes the place of the dependency list: read only when layer_dependency_info_present_flag is
  // 0.
  uint32_t layer_dependency_info_src_layer_id_delta = 0;
  // Despite its name, one less than the number of deltas: with 0, one delta is still read. The
  // same holds for the subset count.
  uint32_t num_seq_parameter_sets = 0;
  uint32_t seq_parameter_set_id_delta = 0;
  uint32_t num_subset_seq_parameter_sets = 0;
  uint32_t subset_seq_parameter_set_id_delta = 0;
  uint32_t num_pic_parameter_sets_minus1 = 0;
  uint32_t pic_parameter_set_id_delta = 0;
  // Read only when parameter_sets_info_present_flag is 0, in place of the three lists.
  uint32_t parameter_sets_info_src_layer_id_delta = 0;

  // From here to max_dec_frame_buffering the values stay 0 unless
  // bitstream_restriction_info_present_flag is set.
  uint8_t motion_vectors_over_pic_boundaries_flag = 0;
  uint32_t max_bytes_per_pic_denom = 0;
  uint32_t max_bits_per_mb_denom = 0;
  uint32_t log2_max_mv_length_horizontal = 0;
  uint32_t log2_max_mv_length_vertical = 0;
  uint32_t max_num_reorder_frames = 0;
  uint32_t max_dec_frame_buffering = 0;

  uint32_t conversion_type_idc = 0;
  // Holds the flag of the second round. When it is 0, the values below may still be those of the
  // first.
  uint8_t rewriting_info_flag = 0;
  uint32_t rewriting_profile_level_idc = 0;
  uint16_t rewriting_avg_bitrate = 0;
  uint16_t rewriting_max_bitrate = 0;

 private:
  void ReadIdsAndFlags(SPL::BitstreamReader& reader);
  void ReadFormat(SPL::BitstreamReader& reader);
  bool ReadRegions(SPL::BitstreamReader& reader);
  bool ReadDependencies(SPL::BitstreamReader& reader);
  void ReadConversion(SPL::BitstreamReader& reader);
};

struct H264ScalabilityInfo {
  void Read(SPL::BitstreamReader& reader);

  uint8_t temporal_id_nesting_flag = 0;
  uint8_t priority_layer_info_present_flag = 0;
  uint8_t priority_id_setting_flag = 0;
  // As coded, so it can exceed 31; bound it by layers.size() before using it as an index.
  uint32_t num_layers_minus1 = 0;
  std::array<H264ScalableLayer, 32> layers{};  ///< Further layers are not read.
};

struct H264LayerDependencyChange {
  void Read(SPL::BitstreamReader& reader);

  bool layer_id_in_range = false;
  uint32_t layer_id = 0;
};

struct H264QualityLayerIntegrityCheck {
  void Read(SPL::BitstreamReader& reader);

  // The arrays hold entries of this payload only when this is at most 7.
  uint32_t num_info_entries_minus1 = 0;
  std::array<uint8_t, 8> entry_dependency_id{};
  std::array<uint16_t, 8> quality_layer_crc{};
};

}  // namespace SPL_H264
