// The SEI payloads of ISO/IEC 14496-10 Annex D that are decoded. Each `Read` takes a reader over its payload alone.
// Twin of bitstream/avc/sei_payloads.h: that one has the whole syntax to print and write, this one what the
// demultiplexer needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/h264/sps.h"

namespace SPL_H264 {

struct H264ClockTimestamp {
  void Read(SPL::BitstreamReader& reader, uint32_t time_offset_length);

  uint8_t clock_timestamp_flag = 0;
  uint8_t ct_type = 0;
  uint8_t nuit_field_based_flag = 0;
  uint8_t counting_type = 0;
  uint8_t full_timestamp_flag = 0;
  uint8_t discontinuity_flag = 0;
  uint8_t cnt_dropped_flag = 0;
  uint8_t n_frames = 0;
  uint8_t seconds_flag = 0;
  uint8_t seconds_value = 0;
  uint8_t minutes_flag = 0;
  uint8_t minutes_value = 0;
  uint8_t hours_flag = 0;
  uint8_t hours_value = 0;
  uint32_t time_offset = 0;
};

struct H264PicTiming {
  static constexpr int32_t kFrame = 0;
  static constexpr int32_t kBottomThenTopField = 4;

  /// Leaves the record empty when `sps` is not valid or the payload ends before pic_struct.
  void Read(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps);

  bool present = false;
  uint8_t pic_struct_present_flag = 0;
  uint32_t cpb_removal_delay = 0;
  uint32_t dpb_output_delay = 0;
  int32_t pic_struct = -1;
  uint32_t NumClockTS = 0;       ///< 0 when pic_struct is absent or reserved.
  float duration_factor = 1.0F;  ///< The picture's duration in frame periods.
  std::array<H264ClockTimestamp, 3> clock_timestamps{};
};

struct H264BufferingPeriod {
  struct Schedules {
    uint32_t count = 0;
    std::array<uint32_t, H264HrdParameters::kMaxSchedules> initial_cpb_removal_delay{};
    std::array<uint32_t, H264HrdParameters::kMaxSchedules> initial_cpb_removal_delay_offset{};
  };

  /// Changes nothing when `sps` has no VUI or the payload is too short.
  void Read(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps);

  bool present = false;
  uint32_t seq_parameter_set_id = 0;
  Schedules nal{};
  Schedules vcl{};
};

struct H264PanScanRect {
  /// Changes nothing when there are more than three rectangles.
  void Read(SPL::BitstreamReader& reader);

  bool present = false;
  uint32_t pan_scan_rect_id = 0;
  uint8_t pan_scan_rect_cancel_flag = 0;
  uint32_t pan_scan_cnt_minus1 = 0;
  std::array<PictureRect, 3> offsets{};  ///< In 1/16 luma samples.
  uint32_t pan_scan_rect_repetition_period = 0;
};

struct H264UserDataRegistered {
  void Read(SPL::BitstreamReader& reader);

  uint8_t itu_t_t35_country_code = 0;
  uint8_t itu_t_t35_country_code_extension_byte = 0;
  uint8_t last_payload_byte = 0;
};

struct H264UserDataUnregistered {
  void Read(SPL::BitstreamReader& reader);

  std::array<uint8_t, 16> uuid_iso_iec_11578{};
};

struct H264RecoveryPoint {
  void Read(SPL::BitstreamReader& reader);

  uint32_t recovery_frame_cnt = 0;
  uint8_t exact_match_flag = 0;
  uint8_t broken_link_flag = 0;
  uint8_t changing_slice_group_idc = 0;
};

struct H264SceneInfo {
  void Read(SPL::BitstreamReader& reader);

  uint8_t scene_info_present_flag = 0;
  uint32_t scene_id = 0;
  uint32_t scene_transition_type = 0;
  uint32_t second_scene_id = 0;
};

}  // namespace SPL_H264
