/*
 * Reads a sequence parameter set field by field and derives the cropped picture size and the frame
 * duration from it. Parse resets the object, opens the payload and runs the private steps in
 * bitstream order, because a field's position depends on all that was read before it; values of no
 * use here are still consumed. Counts read early steer later steps: max_sub_layers sizes the
 * ordering list and the HRD, log2_max_pic_order_cnt_lsb the long-term pictures. Damage before the
 * VUI fails the parse, damage within it does not. The timing getters build on HasClock, which
 * needs a successful Parse.
 */
#include "spl/hevc/sps.h"

#include <algorithm>

#include "logging/parser_log.h"
#include "spl/frame/reference_time.h"

namespace SPL_HEVC {
namespace {

constexpr int32_t kMinPictureSize = 32;
constexpr int32_t kMaxPictureSize = 10000;
// Allows an order count LSB of 4 to 16 bits.
constexpr uint32_t kMaxLog2PicOrderCntLsbMinus4 = 12;
constexpr uint32_t kMaxLog2CtbSize = 6;
constexpr uint32_t kMaxLog2TransformSize = 5;
constexpr int32_t kMaxShortTermSets = 64;
constexpr uint32_t kMaxShortTermPictures = 15;
constexpr uint32_t kMaxLongTermPictures = 32;

bool IsPictureSize(int32_t samples) { return samples >= kMinPictureSize && samples <= kMaxPictureSize; }

// 7.3.4.
void SkipScalingLists(SPL::BitstreamReader& reader) {
  for (int size_id = 0; size_id < 4; ++size_id) {
    const int matrices = size_id == 3 ? 2 : 6;
    // Sizes 0 and 1 have six lists of 16 and 64 values, size 2 six of 65, and size 3 two of 65.
    const int coefficients = (size_id == 0 ? 16 : 64) + (size_id > 1 ? 1 : 0);  // with the DC value
    for (int matrix = 0; matrix < matrices; ++matrix) {
      const bool is_coded = reader.ReadFlag();  // otherwise one value names the list to copy
      // Some of these values are signed, but signed and unsigned Exp-Golomb codes have the same
      // length, so ReadUE passes over both.
      for (int i = is_coded ? coefficients : 1; i > 0; --i) reader.ReadUE();
    }
  }
}

/// 7.3.7. `pictures` is NumDeltaPocs: on entry that of the previous set, on return of this one.
bool SkipShortTermSet(SPL::BitstreamReader& reader, bool is_first, uint32_t& pictures) {
  // The first set has no set to be predicted from, so its flag is not coded and no bit may be read
  // for it.
  const bool is_predicted = !is_first && reader.ReadFlag();
  if (is_predicted) {
    reader.SkipBits(1);  // delta_rps_sign
    reader.ReadUE();     // abs_delta_rps_minus1
    // A predicted set has one candidate for each picture of the previous set and one for that set
    // itself.
    const uint32_t candidates = pictures + 1;
    pictures = 0;
    for (uint32_t j = 0; j < candidates; ++j) {
      const bool used_by_curr_pic = reader.ReadFlag();
      // The second flag is coded only when the first is 0, and a candidate is dropped when both
      // are 0. With 2 previous pictures there are 3 candidates; the bits 1, 01, 00 keep two of
      // them.
      if (used_by_curr_pic || reader.ReadFlag()) ++pictures;
    }
    return true;
  }
  const uint32_t negative = reader.ReadUE();
  const uint32_t positive = reader.ReadUE();
  // Checked before the sum, so that it cannot wrap and the loop below runs at most 30 times.
  if (negative > kMaxShortTermPictures || positive > kMaxShortTermPictures) return false;
  pictures = negative + positive;
  for (uint32_t j = 0; j < pictures; ++j) {
    reader.ReadUE();     // delta_poc_minus1
    reader.SkipBits(1);  // used_by_curr_pic_flag
  }
  return true;
}

}  // namespace

// On failure the fields read so far stay filled, but SetValid is not reached. Earlier contents are
// gone in either case, the VUI included.
bool HEVCHdrSPS::Parse(const uint8_t* data, uint32_t size) {
  *this = {};
  std::optional<SPL::BitstreamReader> reader = OpenPayload(data, size, kNalSps);
  if (!reader) return false;

  sps_video_parameter_set_id = reader->ReadBits(4);
  max_sub_layers = reader->ReadBits(3) + 1;
  sps_temporal_id_nesting_flag = reader->ReadBit();
  profile_tier_level.Read(*reader, max_sub_layers);
  sps_seq_parameter_set_id = reader->ReadUE();
  if (!HasIdInRange()) {
    PARSER_TRACE(L"SPL_HEVC::ParseSPS BAD sps_id %d", sps_seq_parameter_set_id);
    return false;
  }
  if (!ParsePictureFormat(*reader) || !ParseOrdering(*reader) || !ParseBlockSizes(*reader)) return false;
  ParseCodingTools(*reader);
  if (!ParseReferencePictures(*reader)) return false;
  reader->SkipBits(2);  // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
  vui_parameters_present_flag = reader->ReadBit();
  // Everything up to here is required. As the reader has no error at this point, one seen after
  // ParseVui arose in the VUI.
  if (reader->HasError()) return false;
  // Pictures are read without the HRD: one with a count out of range, as a bit error leaves it, counts as absent,
  // and what the VUI gave before it stays.
  if (vui_parameters_present_flag && !ParseVui(*reader, max_sub_layers)) {
    // Data and flag are cleared together so that they agree. The timing fields are kept, and
    // GetFrameDuration still uses them.
    hrd = {};
    vui_hrd_parameters_present_flag = 0;
  }
  vui_cut_off = reader->HasError();
  // Valid even when the VUI is cut off; vui_cut_off tells the two cases apart.
  return SetValid();
}

bool HEVCHdrSPS::ParsePictureFormat(SPL::BitstreamReader& reader) {
  chroma_format_idc = reader.ReadUE();
  // Coded for 4:4:4 only; otherwise the flag keeps the 0 from the reset.
  if (chroma_format_idc == SPL_H264::kChroma444) separate_colour_plane_flag = reader.ReadBit();
  // A value above the int32_t range turns negative here and then fails the lower limit of
  // IsPictureSize.
  m_pic_width_in_luma_samples = static_cast<int32_t>(reader.ReadUE());
  m_pic_height_in_luma_samples = static_cast<int32_t>(reader.ReadUE());
  if (!IsPictureSize(m_pic_width_in_luma_samples)) {
    PARSER_TRACE(L"SPL_HEVC::ParseSPS BAD m_pic_width_in_luma_samples %d", m_pic_width_in_luma_samples);
    return false;
  }
  if (!IsPictureSize(m_pic_height_in_luma_samples)) {
    PARSER_TRACE(L"SPL_HEVC::ParseSPS BAD m_pic_height_in_luma_samples %d", m_pic_height_in_luma_samples);
    return false;
  }
  conformance_window_flag = reader.ReadBit();
  if (conformance_window_flag) {
    conf_win_left_offset = reader.ReadUE();
    conf_win_right_offset = reader.ReadUE();
    conf_win_top_offset = reader.ReadUE();
    conf_win_bottom_offset = reader.ReadUE();
  }
  // Coded as the excess over 8 bits: a 2 means 10 bits.
  bit_depth_luma = reader.ReadUE() + 8;
  bit_depth_chroma = reader.ReadUE() + 8;
  return true;
}

bool HEVCHdrSPS::ParseOrdering(SPL::BitstreamReader& reader) {
  const uint32_t log2_max_lsb_minus4 = reader.ReadUE();
  if (log2_max_lsb_minus4 > kMaxLog2PicOrderCntLsbMinus4) return false;
  log2_max_pic_order_cnt_lsb = log2_max_lsb_minus4 + 4;

  const bool coded_for_each = reader.ReadFlag();
  for (uint32_t i = 0; i < max_sub_layers; ++i) {
    // Without the flag a single entry is coded and copied to all sub-layers, so readers of the
    // array need not know the flag.
    ordering[i] = i == 0 || coded_for_each ? HEVCSubLayerOrdering::Read(reader) : ordering[0];
  }
  return true;
}

bool HEVCHdrSPS::ParseBlockSizes(SPL::BitstreamReader& reader) {
  // Limited so that the sums cannot wrap back into range.
  const auto read_log2 = [&] { return std::min(reader.ReadUE(), kMaxLog2CtbSize); };
  // Each size is a base plus a coded difference. Coded 0, 3, 0, 3 gives coding blocks from 8 (log2
  // 3) to 64 (log2 6) and transform blocks from 4 (log2 2) to 32 (log2 5).
  log2_min_coding_block_size = read_log2() + 3;
  log2_ctb_size = log2_min_coding_block_size + read_log2();
  log2_min_transform_block_size = read_log2() + 2;
  log2_max_transform_block_size = log2_min_transform_block_size + read_log2();
  transform_depth_inter = reader.ReadUE() + 1;
  transform_depth_intra = reader.ReadUE() + 1;
  // A value cut down to 6 by read_log2 still fails one of these tests: 3 + 6 exceeds the largest
  // tree block, and 2 + 6 is too large for either transform size.
  if (log2_ctb_size > kMaxLog2CtbSize || log2_min_transform_block_size >= log2_min_coding_block_size ||
      log2_max_transform_block_size > std::min(log2_ctb_size, kMaxLog2TransformSize)) {
    return false;
  }
  m_MaxCUWidth = m_MaxCUHeight = 1U << log2_ctb_size;
  // With a tree block of 64 and a smallest transform block of 4 this is 6 - 2 = 4: 64, 32, 16, 8,
  // 4.
  m_MaxCUDepth = log2_ctb_size - log2_min_transform_block_size;
  return true;
}

// Nothing is checked here; a read past the end shows up in the HasError test of Parse. The PCM
// fields follow only when PCM is enabled, and skipping them otherwise would shift all later
// fields.
void HEVCHdrSPS::ParseCodingTools(SPL::BitstreamReader& reader) {
  scaling_list_enabled_flag = reader.ReadBit();
  if (scaling_list_enabled_flag) sps_scaling_list_data_present_flag = reader.ReadBit();
  if (sps_scaling_list_data_present_flag) SkipScalingLists(reader);
  reader.SkipBits(2);  // amp_enabled_flag, sample_adaptive_offset_enabled_flag
  const bool pcm_enabled = reader.ReadFlag();
  if (!pcm_enabled) return;
  reader.SkipBits(8);  // the two PCM bit depths
  reader.ReadUE();     // log2_min_pcm_luma_coding_block_size_minus3
  reader.ReadUE();     // log2_diff_max_min_pcm_luma_coding_block_size
  reader.SkipBits(1);  // pcm_loop_filter_disabled_flag
}

bool HEVCHdrSPS::ParseReferencePictures(SPL::BitstreamReader& reader) {
  m_num_short_term_ref_pic_sets = static_cast<int32_t>(reader.ReadUE());
  // Counts beyond the int32_t range arrive as negative numbers, hence the test on both sides.
  if (m_num_short_term_ref_pic_sets < 0 || m_num_short_term_ref_pic_sets > kMaxShortTermSets) {
    PARSER_TRACE(L"SPL_HEVC::ParseSPS BAD m_num_short_term_ref_pic_sets %d", m_num_short_term_ref_pic_sets);
    return false;
  }
  // Carried from set to set, because the length of a predicted set depends on the picture count of
  // the one before.
  uint32_t pictures = 0;
  for (int32_t i = 0; i < m_num_short_term_ref_pic_sets; ++i) {
    if (!SkipShortTermSet(reader, i == 0, pictures)) return false;
  }

  const uint32_t long_term_pictures = reader.ReadFlag() ? reader.ReadUE() : 0;
  if (long_term_pictures > kMaxLongTermPictures) return false;
  // Each picture takes an LSB of the order count and one flag: 2 pictures with 8-bit LSBs are 18
  // bits. The limit above keeps the product small.
  reader.SkipBits(long_term_pictures * (log2_max_pic_order_cnt_lsb + 1));
  return true;
}

// Callers test this before they divide, as it rules out a time scale of 0.
bool HEVCHdrSPS::HasClock() const {
  return IsValid() && vui_parameters_present_flag && vui_timing_info_present_flag && vui_num_units_in_tick &&
         vui_time_scale;
}

bool HEVCHdrSPS::HasTimingInfo() const {
  // Judges two ticks, where GetFrameDuration judges one, so a tick of at least half the limit
  // fails here and can still give a duration there. The 64-bit factor keeps the doubling from
  // wrapping.
  return HasClock() && uint64_t{2} * vui_num_units_in_tick / vui_time_scale < SPL_H264::kImplausibleFrameSeconds;
}

uint32_t HEVCHdrSPS::GetFrameDuration() const {
  if (!HasClock() || vui_num_units_in_tick / vui_time_scale >= SPL_H264::kImplausibleFrameSeconds) {
    return SPL_H264::kDefaultFrameDuration;
  }
  // Multiplying first keeps the fraction of a second, and the rest is cut off: 1001 / 30000 gives
  // 333666.
  return static_cast<uint32_t>(SPL::kUnitsPerSecond * vui_num_units_in_tick / vui_time_scale);
}

SPL_H264::PictureRect HEVCHdrSPS::GetCroppedSize() const {
  auto width = static_cast<uint32_t>(m_pic_width_in_luma_samples);
  auto height = static_cast<uint32_t>(m_pic_height_in_luma_samples);
  if (vui_parameters_present_flag && field_seq_flag && frame_field_info_present_flag) height *= 2;
  if (conformance_window_flag) {
    // The offsets count chroma samples, so they are scaled to luma first. In 4:2:0, a height of
    // 1088 with a bottom offset of 4 loses 4 * 2 lines and gives 1080.
    width -= (conf_win_left_offset + conf_win_right_offset) * SPL_H264::SubWidthC(chroma_format_idc);
    height -= (conf_win_top_offset + conf_win_bottom_offset) * SPL_H264::SubHeightC(chroma_format_idc);
  }
  return {.right = static_cast<int32_t>(width), .bottom = static_cast<int32_t>(height)};
}

void HEVCHdrSPS::LogCUSize() const {
  PARSER_TRACE(L"HEVCHdrSPS m_MaxCUWidth %d, m_MaxCUHeight %d, m_MaxCUDepth %d", m_MaxCUWidth, m_MaxCUHeight,
               m_MaxCUDepth);
}

}  // namespace SPL_HEVC
