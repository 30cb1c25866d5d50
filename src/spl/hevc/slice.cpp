/*
 * Reads a slice segment header up to the picture order count, in two passes. ParseStart gets just
 * the PPS id, with which the caller looks up the parameter sets; Parse then starts over from the
 * same bytes with those sets, as they decide which later fields exist and how wide they are.
 */
#include "spl/hevc/slice.h"

#include <bit>

#include "spl/h264/annex_b.h"

namespace SPL_HEVC {
namespace {

/// Ceil(Log2(PicSizeInCtbsY)).
uint32_t AddressWidth(const HEVCHdrSPS& sps) {
  // Partial blocks at the edges count as whole ones. 1920x1080 with blocks of 64 gives 30 * 17 =
  // 510, and the highest address, 509, needs 9 bits; a single block needs none.
  const uint32_t columns = (sps.m_pic_width_in_luma_samples + sps.m_MaxCUWidth - 1) / sps.m_MaxCUWidth;
  const uint32_t rows = (sps.m_pic_height_in_luma_samples + sps.m_MaxCUHeight - 1) / sps.m_MaxCUHeight;
  return static_cast<uint32_t>(std::bit_width(columns * rows - 1));
}

}  // namespace

std::optional<SPL::BitstreamReader> HEVCHdrSlice::ParseOpening(const uint8_t* data, uint32_t size) {
  const uint8_t* payload = ParseHeader(data, size);
  if (!payload || !IsVCL(nal_unit_type)) return std::nullopt;
  SPL::BitstreamReader reader = SPL_H264::RbspReader(payload, static_cast<uint32_t>(data + size - payload));
  first_slice_segment_in_pic_flag = reader.ReadBit();
  if (IsIRAP(nal_unit_type)) reader.SkipBits(1);  // no_output_of_prior_pics_flag
  slice_pic_parameter_set_id = reader.ReadUE();
  return reader;
}

bool HEVCHdrSlice::ParseStart(const uint8_t* data, uint32_t size) {
  return SetValid(ParseOpening(data, size) && slice_pic_parameter_set_id <= HEVCHdrPPS::kMaxId);
}

bool HEVCHdrSlice::Parse(const uint8_t* data, uint32_t size, const HEVCHdrSPS& sps, const HEVCHdrPPS& pps,
                         const HEVCHdrVPS* vps) {
  std::optional<SPL::BitstreamReader> reader = ParseOpening(data, size);
  // The sets must be the ones this slice names, and a block size of 0 would make AddressWidth
  // divide by zero.
  if (!reader || !sps.IsValid() || !pps.IsValid() || slice_pic_parameter_set_id != pps.pps_pic_parameter_set_id ||
      sps.m_MaxCUWidth == 0 || sps.m_MaxCUHeight == 0) {
    return false;
  }
  log2_max_pic_order_cnt_lsb = sps.log2_max_pic_order_cnt_lsb;
  const uint32_t vps_duration = vps ? vps->GetFrameDuration() : 0;
  // The SPS's own clock wins; the VPS duration serves only when that clock is missing and the
  // duration is not 0.
  frame_duration = sps.HasClock() || vps_duration == 0 ? sps.GetFrameDuration() : vps_duration;

  const bool is_first = first_slice_segment_in_pic_flag;
  // The order of the tests matters: the bit is consumed only where the stream has it.
  dependent_slice_segment_flag = !is_first && pps.dependent_slice_segments_enabled_flag && reader->ReadFlag();
  slice_segment_address = is_first ? 0 : reader->ReadBits(AddressWidth(sps));
  // A dependent segment codes none of the fields below, so this call leaves them untouched.
  if (dependent_slice_segment_flag) return SetValid();

  reader->SkipBits(pps.num_extra_slice_header_bits);
  slice_type = reader->ReadUE();
  // A picture is output unless a coded flag says otherwise.
  pic_output_flag = !pps.output_flag_present_flag || reader->ReadFlag();
  if (sps.separate_colour_plane_flag) reader->SkipBits(2);  // colour_plane_id
  const bool is_idr = nal_unit_type == kNalIdrWRadl || nal_unit_type == kNalIdrNLp;
  // IDR pictures code no count; theirs is 0.
  slice_pic_order_cnt_lsb = is_idr ? 0 : reader->ReadBits(log2_max_pic_order_cnt_lsb);
  return SetValid();
}

}  // namespace SPL_HEVC
