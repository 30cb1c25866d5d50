/*
 * Reads the VUI group by group, from the picture format to the HRD parameters. After a group that
 * may be cut off, ParseVui stops and returns true, so that what was read before stays usable. Its
 * only false comes from an HRD schedule count out of range, upon which HEVCHdrSPS::Parse drops the
 * HRD.
 */
#include "spl/hevc/vui.h"

namespace SPL_HEVC {

using SPL_H264::EndGroup;

// Data that end early stop the loop but still give true; ParseVui detects the cut through
// EndGroup.
bool HEVCHrdParameters::Read(SPL::BitstreamReader& reader, uint32_t max_sub_layers) {
  nal_hrd_parameters_present_flag = reader.ReadBit();
  vcl_hrd_parameters_present_flag = reader.ReadBit();
  if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag) ReadCommonInformation(reader);
  for (uint32_t i = 0; i < max_sub_layers && !reader.HasError(); ++i) {
    if (!ReadSubLayer(reader, sub_layers[i])) return false;
  }
  return true;
}

void HEVCHrdParameters::ReadCommonInformation(SPL::BitstreamReader& reader) {
  sub_pic_hrd_params_present_flag = reader.ReadBit();
  if (sub_pic_hrd_params_present_flag) {
    tick_divisor_minus2 = reader.ReadBits(8);
    du_cpb_removal_delay_increment_length_minus1 = reader.ReadBits(5);
    sub_pic_cpb_params_in_pic_timing_sei_flag = reader.ReadBit();
    dpb_output_delay_du_length_minus1 = reader.ReadBits(5);
  }
  bit_rate_scale = reader.ReadBits(4);
  cpb_size_scale = reader.ReadBits(4);
  // Coded between the scales and the lengths, so the flag has to be tested a second time.
  if (sub_pic_hrd_params_present_flag) cpb_size_du_scale = reader.ReadBits(4);
  initial_cpb_removal_delay_length_minus1 = reader.ReadBits(5);
  au_cpb_removal_delay_length_minus1 = reader.ReadBits(5);
  dpb_output_delay_length_minus1 = reader.ReadBits(5);
}

bool HEVCHrdParameters::ReadSubLayer(SPL::BitstreamReader& reader, SubLayer& layer) const {
  layer.fixed_pic_rate_general_flag = reader.ReadBit();
  // A rate fixed in general is also fixed within the sequence; the second flag is then implied,
  // and no bit is read for it.
  layer.fixed_pic_rate_within_cvs_flag = layer.fixed_pic_rate_general_flag || reader.ReadFlag();
  if (layer.fixed_pic_rate_within_cvs_flag) {
    layer.elemental_duration_in_tc_minus1 = reader.ReadUE();
  } else {
    layer.low_delay_hrd_flag = reader.ReadBit();
  }
  // With low delay no count is coded and the 0 stands, which means one schedule.
  if (!layer.low_delay_hrd_flag) layer.cpb_cnt_minus1 = reader.ReadUE();
  // Must come before the product below, which it limits to 32 * 2 schedules.
  if (layer.cpb_cnt_minus1 >= kMaxSchedules) return false;

  // NAL and VCL schedules follow each other in the same form, so one loop passes over both. A
  // cpb_cnt_minus1 of 1 with both present makes 4 schedules; with sub-picture parameters each has
  // 4 values and a flag.
  const uint32_t schedules =
      (layer.cpb_cnt_minus1 + 1) * (nal_hrd_parameters_present_flag + vcl_hrd_parameters_present_flag);
  const int rates_and_sizes = sub_pic_hrd_params_present_flag ? 4 : 2;
  for (uint32_t i = 0; i < schedules; ++i) {
    for (int j = 0; j < rates_and_sizes; ++j) reader.ReadUE();
    reader.SkipBits(1);  // cbr_flag
  }
  return true;
}

// The reset covers only the VUI part of the SPS that derives from it; the fields read before stay.
bool HEVCVui::ParseVui(SPL::BitstreamReader& reader, uint32_t max_sub_layers) {
  *this = {};
  if (!ReadPictureFormat(reader)) return true;
  neutral_chroma_indication_flag = reader.ReadBit();
  field_seq_flag = reader.ReadBit();
  frame_field_info_present_flag = reader.ReadBit();

  default_display_window_flag = reader.ReadBit();
  if (default_display_window_flag) {
    def_disp_win_left_offset = reader.ReadUE();
    def_disp_win_right_offset = reader.ReadUE();
    def_disp_win_top_offset = reader.ReadUE();
    def_disp_win_bottom_offset = reader.ReadUE();
  }
  if (!EndGroup(reader, default_display_window_flag)) return true;

  vui_timing_info_present_flag = reader.ReadBit();
  if (!vui_timing_info_present_flag) return true;
  vui_num_units_in_tick = reader.ReadBits(32);
  vui_time_scale = reader.ReadBits(32);
  vui_poc_proportional_to_timing_flag = reader.ReadBit();
  if (vui_poc_proportional_to_timing_flag) vui_num_ticks_poc_diff_one_minus1 = reader.ReadUE();
  if (!EndGroup(reader, vui_timing_info_present_flag)) return true;

  vui_hrd_parameters_present_flag = reader.ReadBit();
  const bool in_range = !vui_hrd_parameters_present_flag || hrd.Read(reader, max_sub_layers);
  // The cut is tested before the range: a count read from data that ended says nothing, so a cut
  // HRD is cleared as absent and not reported as out of range.
  if (EndGroup(reader, vui_hrd_parameters_present_flag)) return in_range;
  hrd = {};
  return true;
}

}  // namespace SPL_HEVC
