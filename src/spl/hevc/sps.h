// The HEVC sequence parameter set (ITU-T H.265, 7.3.2.2) and the picture size and timing that follow from it.
// Twin of bitstream/hevc/sps.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/hevc/nal_unit.h"
#include "spl/hevc/profile_tier_level.h"
#include "spl/hevc/vui.h"

namespace SPL_HEVC {

struct HEVCHdrSPS : HEVCNalUnit, HEVCVui {
  static constexpr uint32_t kMaxId = 15;

  /// Fails for a value out of range before the VUI, pictures outside 32 to 10000 samples, and data that end before the
  /// VUI. An HRD with a count out of range counts as absent.
  bool Parse(const uint8_t* data, uint32_t size);

  uint32_t GetId() const { return sps_seq_parameter_set_id; }
  bool HasIdInRange() const { return GetId() <= kMaxId; }

  bool HasTimingInfo() const;
  /// The VUI gives vui_num_units_in_tick and vui_time_scale, both non-zero.
  bool HasClock() const;
  /// In 100 ns; 30 frames per second without plausible timing.
  uint32_t GetFrameDuration() const;
  /// (0, 0, width, height) inside the conformance window; for a sequence of fields, the height of a frame.
  SPL_H264::PictureRect GetCroppedSize() const;
  /// Writes one line to the parser log.
  void LogCUSize() const;

  uint8_t sps_video_parameter_set_id = 0;
  uint8_t max_sub_layers = 0;
  uint8_t sps_temporal_id_nesting_flag = 0;
  HEVCProfileTierLevel profile_tier_level;
  uint32_t sps_seq_parameter_set_id = 0;

  uint32_t chroma_format_idc = 0;
  uint8_t separate_colour_plane_flag = 0;
  int32_t m_pic_width_in_luma_samples = 0;
  int32_t m_pic_height_in_luma_samples = 0;
  uint8_t conformance_window_flag = 0;
  uint32_t conf_win_left_offset = 0;  ///< All four in chroma samples.
  uint32_t conf_win_right_offset = 0;
  uint32_t conf_win_top_offset = 0;
  uint32_t conf_win_bottom_offset = 0;
  uint8_t bit_depth_luma = 0;
  uint8_t bit_depth_chroma = 0;
  uint32_t log2_max_pic_order_cnt_lsb = 0;
  std::array<HEVCSubLayerOrdering, kMaxSubLayers> ordering{};

  uint32_t log2_min_coding_block_size = 0;
  uint32_t log2_ctb_size = 0;
  uint32_t m_MaxCUWidth = 0;
  uint32_t m_MaxCUHeight = 0;
  uint32_t m_MaxCUDepth = 0;  ///< Halvings from a coding tree block down to the smallest transform block.
  uint32_t log2_min_transform_block_size = 0;
  uint32_t log2_max_transform_block_size = 0;
  uint32_t transform_depth_inter = 0;
  uint32_t transform_depth_intra = 0;

  uint8_t scaling_list_enabled_flag = 0;
  uint8_t sps_scaling_list_data_present_flag = 0;
  int32_t m_num_short_term_ref_pic_sets = 0;
  uint8_t vui_parameters_present_flag = 0;
  bool vui_cut_off = false;  ///< The data ended within the VUI.

 private:
  bool ParsePictureFormat(SPL::BitstreamReader& reader);
  bool ParseOrdering(SPL::BitstreamReader& reader);
  bool ParseBlockSizes(SPL::BitstreamReader& reader);
  void ParseCodingTools(SPL::BitstreamReader& reader);
  bool ParseReferencePictures(SPL::BitstreamReader& reader);
};

inline bool ParseSPS(HEVCHdrSPS& sps, const uint8_t* data, uint32_t size) { return sps.Parse(data, size); }

}  // namespace SPL_HEVC
