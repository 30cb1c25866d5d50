// AVC video usability information and HRD parameters (H.264 E.1).
// Twin of spl/h264/vui.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/avc/syntax.h"

namespace bitstream {

// Failed VUI checks. They are warnings: the sequence parameter set is kept without its VUI.
inline constexpr Result kAvcBadAspectRatio = 0x80101001;
inline constexpr Result kAvcBadVideoFormat = 0x80101002;
inline constexpr Result kAvcBadTopChromaLocation = 0x80101003;
inline constexpr Result kAvcBadBottomChromaLocation = 0x80101004;
inline constexpr Result kAvcBadUnitsInTick = 0x80101005;
inline constexpr Result kAvcBadTimeScale = 0x80101006;
inline constexpr Result kAvcBadHrd = 0x80101007;

struct avc_hrd {
  uint32_t cpb_cnt_minus1{};
  uint8_t bit_rate_scale{};
  uint8_t cpb_size_scale{};
  std::array<uint32_t, kAvcMaxSchedules> bit_rate_value_minus1{};
  std::array<uint32_t, kAvcMaxSchedules> cpb_size_value_minus1{};
  std::array<uint8_t, kAvcMaxSchedules> cbr_flag{};
  uint8_t initial_cpb_removal_delay_length_minus1{};
  uint8_t cpb_removal_delay_length_minus1{};
  uint8_t dpb_output_delay_length_minus1{};
  uint8_t time_offset_length{};

  /// Bits per second and bits of one schedule (E.2.2).
  uint64_t BitRate(size_t i) const { return (bit_rate_value_minus1[i] + uint64_t{1}) << (6 + bit_rate_scale); }
  uint64_t CpbSize(size_t i) const { return (cpb_size_value_minus1[i] + uint64_t{1}) << (4 + cpb_size_scale); }
};

struct avc_vui {
  uint8_t aspect_ratio_info_present_flag{};
  uint8_t aspect_ratio_idc{};
  uint16_t sar_width{};
  uint16_t sar_height{};
  uint8_t overscan_info_present_flag{};
  uint8_t overscan_appropriate_flag{};
  uint8_t video_signal_type_present_flag{};
  uint8_t video_format{};
  uint8_t video_full_range_flag{};
  uint8_t colour_description_present_flag{};
  uint8_t colour_primaries{};
  uint8_t transfer_characteristics{};
  uint8_t matrix_coefficients{};
  uint8_t chroma_loc_info_present_flag{};
  uint32_t chroma_sample_loc_type_top_field{};
  uint32_t chroma_sample_loc_type_bottom_field{};
  uint8_t timing_info_present_flag{};
  uint32_t num_units_in_tick{};
  uint32_t time_scale{};
  uint8_t fixed_frame_rate_flag{};
  uint8_t nal_hrd_parameters_present_flag{};
  avc_hrd nal_hrd_parameters{};
  uint8_t vcl_hrd_parameters_present_flag{};
  avc_hrd vcl_hrd_parameters{};
  uint8_t low_delay_hrd_flag{};
  uint8_t pic_struct_present_flag{};
  uint8_t bitstream_restriction_flag{};
  uint8_t motion_vectors_over_pic_boundaries_flag{};
  uint32_t max_bytes_per_pic_denom{};
  uint32_t max_bits_per_mb_denom{};
  uint32_t log2_max_mv_length_horizontal{};
  uint32_t log2_max_mv_length_vertical{};
  uint32_t max_num_reorder_frames{};
  uint32_t max_dec_frame_buffering{};

  /// Null unless that HRD is present.
  const avc_hrd* Hrd(AvcHrdKind kind) const {
    if (kind == kAvcNalHrd) return nal_hrd_parameters_present_flag ? &nal_hrd_parameters : nullptr;
    return vcl_hrd_parameters_present_flag ? &vcl_hrd_parameters : nullptr;
  }

  /// The NAL HRD, else the VCL HRD, else null.
  const avc_hrd* FirstHrd() const { return Hrd(nal_hrd_parameters_present_flag ? kAvcNalHrd : kAvcVclHrd); }
};

void hrd_parameters_OP(CodecPass& s, avc_hrd* phrd);
CODEC_OPERATIONS(hrd_parameters, kAvcSyntax);

void vui_parameters_OP(CodecPass& s, avc_vui* vui);
CODEC_OPERATIONS(vui_parameters, kAvcSyntax);

}  // namespace bitstream
