// The H.264 sequence parameter set and the picture size and timing that follow from it.
// Twin of bitstream/avc/sps.h: that one has the whole syntax to print and write, this one what the demultiplexer needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/h264/nal_unit.h"
#include "spl/h264/vui.h"

namespace SPL_H264 {

/// What counting the picture order needs of a sequence parameter set; slice headers carry a copy.
struct H264OrderParameters {
  static constexpr uint32_t kMaxCycleLength = 255;

  uint32_t log2_max_frame_num_minus4 = 0;  ///< At most 28, whatever was coded.
  uint32_t pic_order_cnt_type = 0;
  uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
  uint8_t delta_pic_order_always_zero_flag = 0;
  uint8_t gaps_in_frame_num_value_allowed_flag = 0;
  int32_t offset_for_non_ref_pic = 0;
  int32_t offset_for_top_to_bottom_field = 0;
  uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
  std::array<int32_t, kMaxCycleLength> offset_for_ref_frame{};
};

/// seq_parameter_set_data (ISO/IEC 14496-10, 7.3.2.1.1).
struct H264SeqParSetData : H264OrderParameters, H264Vui {
  uint8_t profile_idc = 0;
  uint8_t constraint_byte = 0;  ///< The six flags and the reserved bits as one value.
  uint8_t constraint_set0_flag = 0;
  uint8_t constraint_set1_flag = 0;
  uint8_t constraint_set2_flag = 0;
  uint8_t constraint_set3_flag = 0;
  uint8_t constraint_set4_flag = 0;
  uint8_t constraint_set5_flag = 0;
  uint8_t reserved_zero_2bits = 0;
  uint8_t level_idc = 0;
  uint32_t seq_parameter_set_id = 0;

  uint32_t chroma_format_idc = 1;
  uint32_t ChromaArrayType = 1;
  uint8_t separate_colour_plane_flag = 0;
  uint32_t bit_depth_luma_minus8 = 0;
  uint32_t bit_depth_chroma_minus8 = 0;
  uint8_t qpprime_y_zero_transform_bypass_flag = 0;
  uint8_t seq_scaling_matrix_present_flag = 0;
  std::array<uint8_t, 12> seq_scaling_list_present_flag{};
  /// The lists are stored column by column.
  std::array<std::array<int16_t, 16>, 6> scaling_list_4x4{};
  std::array<std::array<int16_t, 64>, 6> scaling_list_8x8{};
  std::array<uint8_t, 12> use_default_scaling_matrix_flag{};  ///< 0xFF for a list that was cut off.

  uint32_t max_num_ref_frames = 0;
  uint32_t pic_width_in_mbs_minus1 = 0;
  uint32_t pic_height_in_map_units_minus1 = 0;
  uint8_t frame_mbs_only_flag = 0;
  uint8_t mb_adaptive_frame_field_flag = 0;
  uint8_t direct_8x8_inference_flag = 0;
  uint8_t frame_cropping_flag = 0;
  uint32_t frame_crop_left_offset = 0;
  uint32_t frame_crop_right_offset = 0;
  uint32_t frame_crop_top_offset = 0;
  uint32_t frame_crop_bottom_offset = 0;
  uint8_t vui_parameters_present_flag = 0;
  bool vui_cut_off = false;  ///< The data ended within the VUI.
};

class H264HdrSeqParSet : public H264HdrNU, public H264SeqParSetData {
 public:
  static constexpr uint32_t kMaxId = 31;

  bool Parse(const uint8_t* data, uint32_t size) override;
  bool ParseNal(const uint8_t* nal, uint32_t size);
  /// Fails when the data end before the VUI or hold a value that no profile or level defines; a faulty VUI leaves the
  /// set valid.
  bool ParseData(SPL::BitstreamReader& reader);
  /// Reads a list of 16 or 64 entries. Returns useDefaultScalingMatrixFlag, or -1 when the data ran out.
  static int32_t ParseScalingList(SPL::BitstreamReader& reader, int16_t* list, int32_t size);

  uint32_t GetId() const { return seq_parameter_set_id; }
  bool HasIdInRange() const { return GetId() <= kMaxId; }

  bool HasValidTiming() const;
  /// In 100 ns. Without valid timing, 25 frames per second for 576 and 288 lines and otherwise 30.
  uint32_t GetFrameDuration() const;
  /// NumClockTS ticks of that pic_struct, in 100 ns; 0 when unknown.
  int64_t GetPicStructDuration(int32_t pic_struct) const;
  /// Of the NAL HRD's first schedule, in bit/s; 0 when unknown.
  uint64_t GetBitRate() const;

  /// In luma samples, before cropping.
  uint32_t GetCodedWidth() const;
  uint32_t GetCodedHeight() const;
  PictureRect GetCropRect() const;
  /// `width` scaled by the sample aspect ratio.
  int32_t GetDisplayWidth(int32_t width) const;

 private:
  /// False for a profile_idc or level_idc that ISO/IEC 14496-10 does not define.
  bool ParseProfileAndLevel(SPL::BitstreamReader& reader);
  bool ParseChromaFormat(SPL::BitstreamReader& reader);
  bool ParseOrderParameters(SPL::BitstreamReader& reader);
  void ParsePictureSize(SPL::BitstreamReader& reader);
  bool HasClock() const;
};

}  // namespace SPL_H264
