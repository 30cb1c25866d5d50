// H.264 video usability information and HRD parameters (ISO/IEC 14496-10, Annex E).
// Twin of bitstream/avc/vui.h: that one has the whole syntax to print and write, this one what the demultiplexer needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/h264/picture_format.h"

namespace SPL_H264 {

struct H264HrdParameters {
  static constexpr uint32_t kMaxSchedules = 32;

  /// False when the data ran out. Schedules beyond those that are kept are passed over.
  bool Read(SPL::BitstreamReader& reader);

  uint32_t cpb_cnt_minus1 = 0;
  uint32_t bit_rate_scale = 0;
  uint32_t cpb_size_scale = 0;
  std::array<uint32_t, kMaxSchedules> bit_rate_value_minus1{};
  std::array<uint32_t, kMaxSchedules> cpb_size_value_minus1{};
  std::array<uint8_t, kMaxSchedules> cbr_flag{};
  uint32_t initial_cpb_removal_delay_length_minus1 = 0;
  uint32_t cpb_removal_delay_length_minus1 = 0;
  uint32_t dpb_output_delay_length_minus1 = 0;
  uint32_t time_offset_length = 0;
};

struct H264Vui : VuiPictureFormat {
  /// False when a group of fields is cut off or malformed; that group and the later ones then count as absent.
  bool ParseVui(SPL::BitstreamReader& reader);
  /// Changes `hrd` only on success.
  static bool ParseHrd(SPL::BitstreamReader& reader, H264HrdParameters& hrd);

  uint8_t timing_info_present_flag = 0;
  uint32_t num_units_in_tick = 0;
  uint32_t time_scale = 0;
  uint8_t fixed_frame_rate_flag = 0;
  uint8_t nal_hrd_parameters_present_flag = 0;
  uint8_t vcl_hrd_parameters_present_flag = 0;
  uint8_t low_delay_hrd_flag = 0;
  uint8_t pic_struct_present_flag = 0;
  uint8_t bitstream_restriction_flag = 0;
  uint8_t motion_vectors_over_pic_boundaries_flag = 0;
  uint32_t max_bytes_per_pic_denom = 0;
  uint32_t max_bits_per_mb_denom = 0;
  uint32_t log2_max_mv_length_horizontal = 0;
  uint32_t log2_max_mv_length_vertical = 0;
  uint32_t max_num_reorder_frames = 0;
  uint32_t max_dec_frame_buffering = 0;
  H264HrdParameters nal_hrd;
  H264HrdParameters vcl_hrd;
};

/// The fields behind a bitstream restriction flag, which the VUI and the scalability information both have.
void ReadBitstreamRestriction(SPL::BitstreamReader& reader, auto& target) {
  target.motion_vectors_over_pic_boundaries_flag = reader.ReadBit();
  target.max_bytes_per_pic_denom = reader.ReadUE();
  target.max_bits_per_mb_denom = reader.ReadUE();
  target.log2_max_mv_length_horizontal = reader.ReadUE();
  target.log2_max_mv_length_vertical = reader.ReadUE();
  target.max_num_reorder_frames = reader.ReadUE();
  target.max_dec_frame_buffering = reader.ReadUE();
}

}  // namespace SPL_H264
