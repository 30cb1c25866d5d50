/*
 * Parses a sequence parameter set and derives picture size, cropping, timing and bit rate from it.
 * ParseData clears the old values, then runs the parsing steps in bitstream order and gives up at
 * the first value out of range; only a set that reaches the end becomes valid. The getters compute
 * from the stored fields on each call and fall back to defaults or 0 where the stream gives no
 * usable timing. Slices take their field widths from here, so the limits checked while parsing
 * also protect slice parsing.
 */
#include "spl/h264/sps.h"

#include <algorithm>

#include "spl/frame/reference_time.h"
#include "spl/h264/annex_b.h"

namespace SPL_H264 {
namespace {

constexpr std::array<uint8_t, 11> kProfilesWithChromaFormat = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 144};
/// The profile_idc values of ISO/IEC 14496-10 Annexes A, G and H, and 144, the High 4:4:4 of its first editions.
constexpr std::array<uint8_t, 17> kProfiles = {66, 77,  88,  100, 110, 122, 244, 44, 83,
                                               86, 118, 128, 138, 139, 134, 135, 144};
/// The level_idc values of Table A-1; 9 is level 1b outside Baseline, Main and Extended, which take 11 for it.
constexpr std::array<uint8_t, 20> kLevels = {9,  10, 11, 12, 13, 20, 21, 22, 30, 31,
                                             32, 40, 41, 42, 50, 51, 52, 60, 61, 62};
// Allows samples of up to 14 bits.
constexpr uint32_t kMaxBitDepthMinus8 = 6;
// Makes frame_num at most 32 bits wide, since the slice parser reads this value plus 4.
constexpr uint32_t kMaxLog2FrameNumMinus4 = 28;
// Makes pic_order_cnt_lsb at most 16 bits wide.
constexpr uint32_t kMaxLog2PicOrderCntLsbMinus4 = 12;
constexpr uint32_t kMacroblockSize = 16;
// In units of 100 ns: 40 ms, or 25 frames per second.
constexpr uint32_t kPalFrameDuration = 400'000;

/// Table D-1; the reserved values count one tick.
constexpr std::array<uint8_t, 17> kTicksByPicStruct = {1, 1, 1, 2, 2, 3, 3, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1};

/// The frame zig-zag scan of a square block, as positions counted column by column.
template <int kSide>
constexpr auto ZigZag() {
  std::array<uint8_t, kSide * kSide> scan{};
  size_t next = 0;
  for (int diagonal = 0; diagonal < 2 * kSide - 1; ++diagonal) {
    for (int step = 0; step <= diagonal; ++step) {
      // Odd diagonals run from the top right down to the left, even ones back up. For a side of 4
      // the scan starts 0, 4, 1, 2, 5, 8.
      const int x = diagonal % 2 ? diagonal - step : step;
      const int y = diagonal - x;
      // Diagonals past the middle stick out of the block. Cells outside are dropped without
      // advancing `next`, so exactly kSide * kSide entries are filled.
      if (x < kSide && y < kSide) scan[next++] = static_cast<uint8_t>(kSide * x + y);
    }
  }
  return scan;
}

constexpr auto kScan4x4 = ZigZag<4>();
constexpr auto kScan8x8 = ZigZag<8>();

}  // namespace

bool H264HdrSeqParSet::Parse(const uint8_t* data, uint32_t size) { return ParseUnit(*this, kNalSps, data, size); }

bool H264HdrSeqParSet::ParseNal(const uint8_t* nal, uint32_t size) {
  if (!ParseHeaderByte(nal, size, kNalSps)) return false;
  SPL::BitstreamReader reader = BoundedRbspReader(nal + 1, size - 1);
  return ParseData(reader);
}

bool H264HdrSeqParSet::ParseData(SPL::BitstreamReader& reader) {
  // Nothing of an earlier set may show through the fields that this one leaves out.
  static_cast<H264SeqParSetData&>(*this) = {};
  Reset();

  // Values that no profile or level defines, as the slices of other video that pass for an SPS show, make no SPS.
  if (!ParseProfileAndLevel(reader)) return false;
  seq_parameter_set_id = reader.ReadUE();
  if (seq_parameter_set_id > kMaxId) return false;
  if (std::ranges::count(kProfilesWithChromaFormat, profile_idc) != 0 && !ParseChromaFormat(reader)) return false;
  if (!ParseOrderParameters(reader)) return false;
  max_num_ref_frames = reader.ReadUE();
  gaps_in_frame_num_value_allowed_flag = reader.ReadBit();
  ParsePictureSize(reader);
  vui_parameters_present_flag = reader.ReadBit();
  // Up to here a read error rejects the set, because the size and order fields would be
  // unreliable.
  if (reader.HasError()) return false;

  if (vui_parameters_present_flag) ParseVui(reader);
  // An error inside the VUI does not reject the set: the fields before it are complete, and this
  // flag records the cut.
  vui_cut_off = reader.HasError();
  return SetValid();
}

bool H264HdrSeqParSet::ParseProfileAndLevel(SPL::BitstreamReader& reader) {
  profile_idc = reader.ReadBits(8);
  // Peeking leaves the position alone, so the same eight bits are read again below as six flags
  // and two reserved bits.
  constraint_byte = reader.PeekBits(8);
  for (uint8_t* flag : {&constraint_set0_flag, &constraint_set1_flag, &constraint_set2_flag, &constraint_set3_flag,
                        &constraint_set4_flag, &constraint_set5_flag}) {
    *flag = reader.ReadBit();
  }
  reserved_zero_2bits = reader.ReadBits(2);
  level_idc = reader.ReadBits(8);
  return std::ranges::count(kProfiles, profile_idc) != 0 && std::ranges::count(kLevels, level_idc) != 0;
}

bool H264HdrSeqParSet::ParseChromaFormat(SPL::BitstreamReader& reader) {
  chroma_format_idc = reader.ReadUE();
  if (chroma_format_idc > kChroma444) return false;
  if (chroma_format_idc == kChroma444) separate_colour_plane_flag = reader.ReadBit();
  // Separately coded colour planes are each handled like monochrome, so 4:4:4 yields 0 here with
  // the flag set and 3 without it.
  ChromaArrayType = separate_colour_plane_flag ? 0 : chroma_format_idc;
  bit_depth_luma_minus8 = reader.ReadUE();
  bit_depth_chroma_minus8 = reader.ReadUE();
  if (bit_depth_luma_minus8 > kMaxBitDepthMinus8 || bit_depth_chroma_minus8 > kMaxBitDepthMinus8) return false;
  qpprime_y_zero_transform_bypass_flag = reader.ReadBit();
  seq_scaling_matrix_present_flag = reader.ReadBit();
  if (!seq_scaling_matrix_present_flag) return true;

  // Six 4x4 lists come first, then six 8x8 lists for 4:4:4 and two for the other formats. Index 7
  // is therefore scaling_list_8x8[1].
  const size_t lists = chroma_format_idc == kChroma444 ? 12 : 8;
  for (size_t i = 0; i < lists; ++i) {
    seq_scaling_list_present_flag[i] = reader.ReadBit();
    if (!seq_scaling_list_present_flag[i]) continue;
    const int32_t result = i < 6 ? ParseScalingList(reader, scaling_list_4x4[i].data(), 16)
                                 : ParseScalingList(reader, scaling_list_8x8[i - 6].data(), 64);
    use_default_scaling_matrix_flag[i] = static_cast<uint8_t>(result);
    if (result < 0) return false;
  }
  return true;
}

// Returns 1 when the default matrix is to be used, 0 for a coded list and -1 when the data ends
// too early. Values are coded as differences in scan order, starting from 8.
int32_t H264HdrSeqParSet::ParseScalingList(SPL::BitstreamReader& reader, int16_t* list, int32_t size) {
  const uint8_t* scan = size == 16 ? kScan4x4.data() : kScan8x8.data();
  uint8_t last_scale = 8;
  uint8_t next_scale = 8;
  bool use_default = false;
  for (int32_t j = 0; j < size; ++j) {
    if (!reader.HasMoreData()) return -1;
    if (next_scale != 0) {
      // The sum wraps modulo 256: 250 plus 10 gives 4, and 8 minus 8 gives 0.
      next_scale = static_cast<uint8_t>(last_scale + static_cast<uint32_t>(reader.ReadSE()));
      // A 0 at the first position asks for the default matrix. The flag then stays set, since no
      // further difference is read once next_scale is 0.
      use_default = j == 0 && next_scale == 0;
    }
    // A later 0 repeats the last value to the end: the differences 2 and -10 give 10 in all
    // positions.
    if (next_scale != 0) last_scale = next_scale;
    list[scan[j]] = last_scale;
  }
  return use_default;
}

bool H264HdrSeqParSet::ParseOrderParameters(SPL::BitstreamReader& reader) {
  // Too large a value is lowered to the limit rather than rejected, unlike the one for
  // pic_order_cnt_lsb below.
  log2_max_frame_num_minus4 = std::min(reader.ReadUE(), kMaxLog2FrameNumMinus4);
  pic_order_cnt_type = reader.ReadUE();
  if (pic_order_cnt_type == 0) {
    log2_max_pic_order_cnt_lsb_minus4 = reader.ReadUE();
    return log2_max_pic_order_cnt_lsb_minus4 <= kMaxLog2PicOrderCntLsbMinus4;
  }
  if (pic_order_cnt_type == 1) {
    delta_pic_order_always_zero_flag = reader.ReadBit();
    offset_for_non_ref_pic = reader.ReadSE();
    offset_for_top_to_bottom_field = reader.ReadSE();
    num_ref_frames_in_pic_order_cnt_cycle = reader.ReadUE();
    // Must come before the loop, which would otherwise write past the end of offset_for_ref_frame.
    if (num_ref_frames_in_pic_order_cnt_cycle > kMaxCycleLength) return false;
    for (uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; ++i) offset_for_ref_frame[i] = reader.ReadSE();
  }
  // Type 2 has no fields of its own; higher types are not defined.
  return pic_order_cnt_type <= 2;
}

void H264HdrSeqParSet::ParsePictureSize(SPL::BitstreamReader& reader) {
  pic_width_in_mbs_minus1 = reader.ReadUE();
  pic_height_in_map_units_minus1 = reader.ReadUE();
  frame_mbs_only_flag = reader.ReadBit();
  if (!frame_mbs_only_flag) mb_adaptive_frame_field_flag = reader.ReadBit();
  direct_8x8_inference_flag = reader.ReadBit();
  frame_cropping_flag = reader.ReadBit();
  if (!frame_cropping_flag) return;
  frame_crop_left_offset = reader.ReadUE();
  frame_crop_right_offset = reader.ReadUE();
  frame_crop_top_offset = reader.ReadUE();
  frame_crop_bottom_offset = reader.ReadUE();
}

bool H264HdrSeqParSet::HasClock() const {
  // The zero checks matter to the callers, which divide by time_scale.
  return IsValid() && vui_parameters_present_flag && timing_info_present_flag && time_scale && num_units_in_tick;
}

bool H264HdrSeqParSet::HasValidTiming() const {
  // A frame lasts two ticks. The 64-bit factor avoids overflow, and the division yields whole
  // seconds, so ordinary frame rates give 0.
  return HasClock() && uint64_t{2} * num_units_in_tick / time_scale < kImplausibleFrameSeconds;
}

uint32_t H264HdrSeqParSet::GetFrameDuration() const {
  // With 1001 units per tick and a time scale of 60000 this gives 333666, rounded down.
  if (HasValidTiming()) return static_cast<uint32_t>(2 * SPL::kUnitsPerSecond * num_units_in_tick / time_scale);
  const uint32_t height = GetCodedHeight();
  // Without usable timing, the coded heights of PAL pictures, 576 and 288, suggest 25 frames per
  // second.
  return IsValid() && (height == 576 || height == 288) ? kPalFrameDuration : kDefaultFrameDuration;
}

int64_t H264HdrSeqParSet::GetPicStructDuration(int32_t pic_struct) const {
  // Returns 0 for an unknown duration instead of a default, and checks the index before the table
  // is used.
  if (!HasClock() || pic_struct < 0 || pic_struct >= std::ssize(kTicksByPicStruct)) return 0;
  return SPL::kUnitsPerSecond * kTicksByPicStruct[pic_struct] * num_units_in_tick / time_scale;
}

uint64_t H264HdrSeqParSet::GetBitRate() const {
  if (!vui_parameters_present_flag || !nal_hrd_parameters_present_flag) return 0;
  // Takes the first entry of the NAL HRD only. A stored 15624 with scale 0 gives 15625 * 64, or
  // 1000000 bits per second.
  return (uint64_t{nal_hrd.bit_rate_value_minus1[0]} + 1) << (6 + nal_hrd.bit_rate_scale);
}

uint32_t H264HdrSeqParSet::GetCodedWidth() const { return (pic_width_in_mbs_minus1 + 1) * kMacroblockSize; }

uint32_t H264HdrSeqParSet::GetCodedHeight() const {
  // Without frame_mbs_only_flag a map unit spans two macroblock rows of the frame: 67 with the
  // flag and 33 without it both give 1088.
  return (pic_height_in_map_units_minus1 + 1) * kMacroblockSize * (frame_mbs_only_flag ? 1 : 2);
}

PictureRect H264HdrSeqParSet::GetCropRect() const {
  // CropUnitX and CropUnitY (7.4.2.1.1).
  const uint32_t unit_x = frame_cropping_flag ? SubWidthC(ChromaArrayType) : 0;
  // Offsets count in chroma rows, doubled where fields are possible. Progressive 4:2:0 has a unit
  // of 2, so a bottom offset of 4 turns 1088 into 1080. Without cropping the unit is 0 and the
  // whole coded picture results.
  const uint32_t unit_y = frame_cropping_flag ? SubHeightC(ChromaArrayType) * (frame_mbs_only_flag ? 1 : 2) : 0;
  return {.left = static_cast<int32_t>(unit_x * frame_crop_left_offset),
          .top = static_cast<int32_t>(unit_y * frame_crop_top_offset),
          .right = static_cast<int32_t>(GetCodedWidth() - unit_x * frame_crop_right_offset),
          .bottom = static_cast<int32_t>(GetCodedHeight() - unit_y * frame_crop_bottom_offset)};
}

int32_t H264HdrSeqParSet::GetDisplayWidth(int32_t width) const {
  const SampleAspectRatio ratio = GetSampleAspectRatio().value_or(SampleAspectRatio{1, 1});
  // The product is formed in 64 bits and rounded down: 1440 at a ratio of 4:3 gives 1920. Without
  // a known ratio the width is unchanged.
  return static_cast<int32_t>(int64_t{width} * ratio.width / ratio.height);
}

}  // namespace SPL_H264
