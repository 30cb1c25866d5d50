/*
 * Decodes single SEI payloads into their records. For picture timing and buffering periods the SPS
 * gives the field widths and tells which fields exist. Those two and the pan-scan rectangle are
 * built in a local record and stored at the end, so a refused payload leaves no half-filled
 * record; the others write straight into theirs, where a field that is not coded keeps its former
 * value.
 */
#include "spl/h264/sei_payloads.h"

namespace SPL_H264 {
namespace {

// What a pic_struct value means: how many clock timestamps may follow and how many frame periods
// the picture lasts. The defaults serve the reserved values.
struct PicStruct {
  uint32_t clock_timestamps = 0;
  float frames = 1.0F;
};

/// Table D-1; 9 to 15 are reserved.
constexpr std::array<PicStruct, 16> kPicStructs = {
    {{1, 1.0F}, {1, 0.5F}, {1, 0.5F}, {2, 1.0F}, {2, 1.0F}, {3, 1.5F}, {3, 1.5F}, {2, 2.0F}, {3, 3.0F}}};

// The NAL parameters come first, but a length of 0 there falls through to the VCL ones; with
// neither, the width is 0.
uint32_t TimeOffsetLength(const H264HdrSeqParSet& sps) {
  if (sps.nal_hrd_parameters_present_flag && sps.nal_hrd.time_offset_length != 0) return sps.nal_hrd.time_offset_length;
  return sps.vcl_hrd_parameters_present_flag ? sps.vcl_hrd.time_offset_length : 0;
}

H264BufferingPeriod::Schedules ReadSchedules(SPL::BitstreamReader& reader, const H264HrdParameters& hrd) {
  H264BufferingPeriod::Schedules schedules{.count = hrd.cpb_cnt_minus1 + 1};
  const uint32_t length = hrd.initial_cpb_removal_delay_length_minus1 + 1;
  // Delay and offset alternate in the stream, one pair for each schedule, both of the same width.
  for (uint32_t i = 0; i < schedules.count; ++i) {
    schedules.initial_cpb_removal_delay[i] = reader.ReadBits(length);
    schedules.initial_cpb_removal_delay_offset[i] = reader.ReadBits(length);
  }
  return schedules;
}

}  // namespace

void H264ClockTimestamp::Read(SPL::BitstreamReader& reader, uint32_t time_offset_length) {
  clock_timestamp_flag = reader.ReadBit();
  if (!clock_timestamp_flag) return;
  ct_type = reader.ReadBits(2);
  nuit_field_based_flag = reader.ReadBit();
  counting_type = reader.ReadBits(5);
  full_timestamp_flag = reader.ReadBit();
  discontinuity_flag = reader.ReadBit();
  cnt_dropped_flag = reader.ReadBit();
  n_frames = reader.ReadBits(8);

  // A full timestamp codes its parts without flags, so these flags stay 0 and only
  // full_timestamp_flag tells that the values count.
  const auto read_part = [&](uint8_t& flag, uint8_t& value, uint32_t width) {
    if (!full_timestamp_flag) flag = reader.ReadBit();
    const bool is_coded = full_timestamp_flag || flag;
    if (is_coded) value = reader.ReadBits(width);
    return is_coded;
  };
  // Minutes are coded only after seconds and hours only after minutes, so the short circuit keeps
  // flags that are not in the stream from being read. If minutes_flag is 0, time_offset comes
  // next.
  if (read_part(seconds_flag, seconds_value, 6) && read_part(minutes_flag, minutes_value, 6)) {
    read_part(hours_flag, hours_value, 5);
  }
  time_offset = reader.ReadBits(time_offset_length);
}

void H264PicTiming::Read(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps) {
  *this = {};
  if (!sps.IsValid()) return;

  // When the SPS announces no pic_struct, the picture counts as a frame; -1 remains only in an
  // empty record.
  H264PicTiming timing{.present = true, .pic_struct_present_flag = sps.pic_struct_present_flag, .pic_struct = kFrame};
  if (sps.nal_hrd_parameters_present_flag || sps.vcl_hrd_parameters_present_flag) {
    const H264HrdParameters& hrd = sps.nal_hrd_parameters_present_flag ? sps.nal_hrd : sps.vcl_hrd;
    timing.cpb_removal_delay = reader.ReadBits(hrd.cpb_removal_delay_length_minus1 + 1);
    timing.dpb_output_delay = reader.ReadBits(hrd.dpb_output_delay_length_minus1 + 1);
  }
  if (timing.pic_struct_present_flag) {
    timing.pic_struct = static_cast<int32_t>(reader.ReadBits(4));
    // Four bits cannot leave the 16 entries of the table, but a value read past the end must not
    // select one.
    if (reader.HasError()) return;
    timing.NumClockTS = kPicStructs[timing.pic_struct].clock_timestamps;
    timing.duration_factor = kPicStructs[timing.pic_struct].frames;
    // A payload that ends early keeps the timestamps read so far; the others have
    // clock_timestamp_flag 0.
    for (uint32_t i = 0; i < timing.NumClockTS && reader.HasMoreData(); ++i) {
      timing.clock_timestamps[i].Read(reader, TimeOffsetLength(sps));
    }
  }
  *this = timing;
}

void H264BufferingPeriod::Read(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps) {
  if (!sps.IsValid() || !sps.vui_parameters_present_flag) return;
  H264BufferingPeriod period{.present = true, .seq_parameter_set_id = reader.ReadUE()};
  if (sps.nal_hrd_parameters_present_flag) period.nal = ReadSchedules(reader, sps.nal_hrd);
  if (sps.vcl_hrd_parameters_present_flag) period.vcl = ReadSchedules(reader, sps.vcl_hrd);
  if (!reader.HasError()) *this = period;
}

void H264PanScanRect::Read(SPL::BitstreamReader& reader) {
  H264PanScanRect rect{.present = true, .pan_scan_rect_id = reader.ReadUE()};
  rect.pan_scan_rect_cancel_flag = reader.ReadBit();
  // A cancelling message carries no rectangles, and storing it clears those held before.
  if (!rect.pan_scan_rect_cancel_flag) {
    rect.pan_scan_cnt_minus1 = reader.ReadUE();
    if (rect.pan_scan_cnt_minus1 >= offsets.size()) return;
    for (uint32_t i = 0; i <= rect.pan_scan_cnt_minus1; ++i) {
      rect.offsets[i].left = reader.ReadSE();
      rect.offsets[i].right = reader.ReadSE();
      rect.offsets[i].top = reader.ReadSE();
      rect.offsets[i].bottom = reader.ReadSE();
    }
    rect.pan_scan_rect_repetition_period = reader.ReadUE();
  }
  *this = rect;
}

void H264UserDataRegistered::Read(SPL::BitstreamReader& reader) {
  constexpr uint8_t kCountryCodeEscape = 0xFF;
  itu_t_t35_country_code = reader.ReadBits(8);
  // The second byte follows only an FF; otherwise its field keeps what an earlier message left.
  if (itu_t_t35_country_code == kCountryCodeEscape) itu_t_t35_country_code_extension_byte = reader.ReadBits(8);
  while (reader.HasMoreData()) last_payload_byte = reader.ReadBits(8);
}

void H264UserDataUnregistered::Read(SPL::BitstreamReader& reader) {
  // With fewer than 16 bytes the former id stays whole instead of being partly overwritten.
  if (reader.GetBytesLeft() < std::ssize(uuid_iso_iec_11578)) return;
  for (uint8_t& byte : uuid_iso_iec_11578) byte = reader.ReadBits(8);
}

void H264RecoveryPoint::Read(SPL::BitstreamReader& reader) {
  recovery_frame_cnt = reader.ReadUE();
  exact_match_flag = reader.ReadBit();
  broken_link_flag = reader.ReadBit();
  changing_slice_group_idc = reader.ReadBits(2);
}

void H264SceneInfo::Read(SPL::BitstreamReader& reader) {
  constexpr uint32_t kLastSingleSceneTransition = 3;
  scene_info_present_flag = reader.ReadBit();
  // The fields below then stay as an earlier message left them, so the flag must be asked first.
  if (!scene_info_present_flag) return;
  scene_id = reader.ReadUE();
  scene_transition_type = reader.ReadUE();
  // Types 0 to 3 carry one scene id, and from 4 on a second one follows.
  if (scene_transition_type > kLastSingleSceneTransition) second_scene_id = reader.ReadUE();
}

}  // namespace SPL_H264
