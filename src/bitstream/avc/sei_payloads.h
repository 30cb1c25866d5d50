// The AVC SEI payloads that are parsed (H.264 D.1).
// Twin of spl/h264/sei_payloads.h: that one reads what the demultiplexer needs, this one the whole syntax to print
// and write.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/avc/sps.h"
#include "bitstream/common/sei_payloads.h"

namespace bitstream {

struct avc_buffering_period {
  uint32_t seq_parameter_set_id{};
  AvcInitialDelays initial_cpb_removal_delay{};
  AvcInitialDelays initial_cpb_removal_delay_offset{};
};

struct avc_clock_timestamp {
  uint8_t ct_type{};
  uint8_t nuit_field_based_flag{};
  uint8_t counting_type{};
  uint8_t full_timestamp_flag{};
  uint8_t discontinuity_flag{};
  uint8_t cnt_dropped_flag{};
  uint8_t n_frames{};
  uint8_t seconds_value{};
  uint8_t minutes_value{};
  uint8_t hours_value{};
  uint8_t seconds_flag{};
  uint8_t minutes_flag{};
  uint8_t hours_flag{};
  int32_t time_offset{};
};

struct avc_pic_timing {
  uint32_t cpb_removal_delay{};
  uint32_t dpb_output_delay{};
  uint8_t pic_struct{};
  std::array<uint8_t, 3> clock_timestamp_flag{};
  std::array<avc_clock_timestamp, 3> clock_timestamp{};
  uint8_t CpbDpbDelaysPresentFlag{};  ///< Each pass takes this and the next from the sequence parameter set.
  uint8_t pic_struct_present_flag{};
};

struct avc_user_data_registered_itu_t_t35 {
  uint8_t itu_t_t35_country_code{};
  uint8_t itu_t_t35_country_code_extension_byte{};
  std::vector<uint8_t> itu_t_t35_payload_byte;
};

struct avc_recovery_point {
  uint32_t recovery_frame_cnt{};
  uint8_t exact_match_flag{};
  uint8_t broken_link_flag{};
  uint8_t changing_slice_group_idc{};
};

using avc_user_data_unregistered = sei_user_data_unregistered;
using avc_mastering_display_colour_volume = sei_mastering_display_colour_volume;
using avc_content_light_level_info = sei_content_light_level_info;

void buffering_period_OP(CodecPass& s, const AvcSpsArray& sps_array, avc_buffering_period* bp);
CODEC_OPERATIONS(buffering_period, kAvcSyntax);

/// `sps` is the active set; null fails with `kBadData`.
void pic_timing_OP(CodecPass& s, const avc_sps* sps, avc_pic_timing* pic_timing);
CODEC_OPERATIONS(pic_timing, kAvcSyntax);

/// Only a read uses `payloadSize`.
void user_data_registered_itu_t_t35_OP(CodecPass& s, avc_user_data_registered_itu_t_t35* data, uint32_t payloadSize);
CODEC_OPERATIONS(user_data_registered_itu_t_t35, kAvcSyntax);
CODEC_OPERATIONS(user_data_unregistered, kAvcSyntax);

void recovery_point_OP(CodecPass& s, avc_recovery_point* point);
CODEC_OPERATIONS(recovery_point, kAvcSyntax);
CODEC_OPERATIONS(mastering_display_colour_volume, kAvcSyntax);
CODEC_OPERATIONS(content_light_level_info, kAvcSyntax);

}  // namespace bitstream
