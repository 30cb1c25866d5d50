// HEVC video usability information and HRD parameters (ITU-T H.265, Annex E).
// Twin of bitstream/hevc/vui.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/h264/picture_format.h"
#include "spl/hevc/profile_tier_level.h"

namespace SPL_HEVC {

struct HEVCHrdParameters {
  static constexpr uint32_t kMaxSchedules = 32;

  struct SubLayer {
    uint8_t fixed_pic_rate_general_flag = 0;
    uint8_t fixed_pic_rate_within_cvs_flag = 0;
    uint32_t elemental_duration_in_tc_minus1 = 0;
    uint8_t low_delay_hrd_flag = 0;
    uint32_t cpb_cnt_minus1 = 0;
  };

  /// False for too many schedules. Their rates and sizes are passed over.
  bool Read(SPL::BitstreamReader& reader, uint32_t max_sub_layers);

  uint8_t nal_hrd_parameters_present_flag = 0;
  uint8_t vcl_hrd_parameters_present_flag = 0;
  uint8_t sub_pic_hrd_params_present_flag = 0;
  uint8_t tick_divisor_minus2 = 0;
  uint8_t du_cpb_removal_delay_increment_length_minus1 = 0;
  uint8_t sub_pic_cpb_params_in_pic_timing_sei_flag = 0;
  uint8_t dpb_output_delay_du_length_minus1 = 0;
  uint8_t bit_rate_scale = 0;
  uint8_t cpb_size_scale = 0;
  uint8_t cpb_size_du_scale = 0;
  uint8_t initial_cpb_removal_delay_length_minus1 = 0;
  uint8_t au_cpb_removal_delay_length_minus1 = 0;
  uint8_t dpb_output_delay_length_minus1 = 0;
  std::array<SubLayer, kMaxSubLayers> sub_layers{};

 private:
  void ReadCommonInformation(SPL::BitstreamReader& reader);
  bool ReadSubLayer(SPL::BitstreamReader& reader, SubLayer& layer) const;
};

/// Up to the HRD parameters.
struct HEVCVui : SPL_H264::VuiPictureFormat {
  /// False for a count out of range. A group of fields that is cut off, and the later ones, count as absent.
  bool ParseVui(SPL::BitstreamReader& reader, uint32_t max_sub_layers);

  uint8_t neutral_chroma_indication_flag = 0;
  uint8_t field_seq_flag = 0;
  uint8_t frame_field_info_present_flag = 0;
  uint8_t default_display_window_flag = 0;
  uint32_t def_disp_win_left_offset = 0;
  uint32_t def_disp_win_right_offset = 0;
  uint32_t def_disp_win_top_offset = 0;
  uint32_t def_disp_win_bottom_offset = 0;
  uint8_t vui_timing_info_present_flag = 0;
  uint32_t vui_num_units_in_tick = 0;
  uint32_t vui_time_scale = 0;
  uint8_t vui_poc_proportional_to_timing_flag = 0;
  uint32_t vui_num_ticks_poc_diff_one_minus1 = 0;
  uint8_t vui_hrd_parameters_present_flag = 0;
  HEVCHrdParameters hrd;  ///< All 0 when absent.
};

}  // namespace SPL_HEVC
