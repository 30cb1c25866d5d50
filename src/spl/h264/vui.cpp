/*
 * Reads the VUI of a sequence parameter set and the HRD records in it. ParseVui resets the object,
 * then takes the groups in bitstream order; a failed group ends the parse, as the position of the
 * later ones depends on it.
 */
#include "spl/h264/vui.h"

namespace SPL_H264 {
namespace {

bool ReadOptionalHrd(SPL::BitstreamReader& reader, uint8_t& present_flag, H264HrdParameters& hrd) {
  if (!reader.ReadBit()) return !reader.HasError();
  // The flag is raised only once the whole record was read; for a clear bit it keeps the zero from
  // ParseVui's reset.
  present_flag = H264Vui::ParseHrd(reader, hrd);
  return present_flag;
}

}  // namespace

bool H264HrdParameters::Read(SPL::BitstreamReader& reader) {
  cpb_cnt_minus1 = reader.ReadUE();
  bit_rate_scale = reader.ReadBits(4);
  cpb_size_scale = reader.ReadBits(4);
  // A 64-bit counter can pass a count of 0xFFFFFFFF, which a 32-bit one never would.
  for (uint64_t i = 0; i <= cpb_cnt_minus1 && !reader.HasError(); ++i) {
    const uint32_t bit_rate = reader.ReadUE();
    const uint32_t cpb_size = reader.ReadUE();
    const uint8_t cbr = reader.ReadBit();
    // Surplus values are dropped only after reading, so the fields behind the loop are found at
    // the right bit.
    if (i >= kMaxSchedules) continue;
    bit_rate_value_minus1[i] = bit_rate;
    cpb_size_value_minus1[i] = cpb_size;
    cbr_flag[i] = cbr;
  }
  initial_cpb_removal_delay_length_minus1 = reader.ReadBits(5);
  cpb_removal_delay_length_minus1 = reader.ReadBits(5);
  dpb_output_delay_length_minus1 = reader.ReadBits(5);
  time_offset_length = reader.ReadBits(5);
  return !reader.HasError();
}

bool H264Vui::ParseHrd(SPL::BitstreamReader& reader, H264HrdParameters& hrd) {
  H264HrdParameters read;
  // A cpb_cnt_minus1 of 31 fills the arrays; 32 is refused here, although Read accepts it.
  if (!read.Read(reader) || read.cpb_cnt_minus1 >= H264HrdParameters::kMaxSchedules) return false;
  hrd = read;
  return true;
}

bool H264Vui::ParseVui(SPL::BitstreamReader& reader) {
  *this = {};
  if (!ReadPictureFormat(reader)) return false;

  timing_info_present_flag = reader.ReadBit();
  if (timing_info_present_flag) {
    num_units_in_tick = reader.ReadBits(32);
    time_scale = reader.ReadBits(32);
    fixed_frame_rate_flag = reader.ReadBit();
  }
  if (!EndGroup(reader, timing_info_present_flag)) return false;

  if (!ReadOptionalHrd(reader, nal_hrd_parameters_present_flag, nal_hrd)) return false;
  if (!ReadOptionalHrd(reader, vcl_hrd_parameters_present_flag, vcl_hrd)) return false;
  // Coded only if at least one HRD record is present.
  if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag) low_delay_hrd_flag = reader.ReadBit();
  pic_struct_present_flag = reader.ReadBit();

  bitstream_restriction_flag = reader.ReadBit();
  if (bitstream_restriction_flag) ReadBitstreamRestriction(reader, *this);
  return EndGroup(reader, bitstream_restriction_flag);
}

}  // namespace SPL_H264
