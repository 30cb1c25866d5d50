/*
 * Turns the coded fields of a sequence parameter set into the sizes, buffer limits, display values
 * and rates that callers use. `DeriveAvcSps` runs the helpers in dependency order: sampling gives
 * the macroblock chroma size, the coded size needs that, and the picture buffer and display need
 * the coded size. Results go back into the same record, including an inferred
 * `max_dec_frame_buffering` inside its VUI.
 */
#include <algorithm>
#include <numeric>

#include "bitstream/avc/levels.h"
#include "bitstream/avc/sps.h"
#include "bitstream/common/log_sources.h"
#include "bitstream/common/vui_values.h"

namespace bitstream {
namespace {

constexpr uint32_t kMbSize = 16;

uint32_t LevelIndex(const avc_sps& sps) {
  // Level 1b shares level_idc 11 with level 1.1, and constraint_set3_flag tells them apart.
  const uint8_t level = sps.level_idc == kAvcLevel11 && sps.constraint_set3_flag ? kAvcLevel1b : sps.level_idc;
  const auto* row = std::ranges::find(kAvcLevels, level, &AvcLevelLimits::level_idc);
  return row == std::end(kAvcLevels) ? 0 : static_cast<uint32_t>(row - kAvcLevels);
}

void DeriveSampling(avc_sps& sps) {
  sps.ChromaArrayType = sps.separate_colour_plane_flag ? 0 : sps.chroma_format_idc;
  // 4:2:0 gives 2 and 2, so chroma is 8x8 per macroblock; 4:2:2 gives 2 and 1, so 8x16. Monochrome
  // gets 1 and 1, which makes its crop unit a single luma sample across.
  sps.SubWidthC = sps.chroma_format_idc == kAvcChroma420 || sps.chroma_format_idc == kAvcChroma422 ? 2 : 1;
  sps.SubHeightC = sps.chroma_format_idc == kAvcChroma420 ? 2 : 1;
  sps.MbWidthC = kMbSize / sps.SubWidthC;
  sps.MbHeightC = kMbSize / sps.SubHeightC;
  sps.BitDepthY = 8 + sps.bit_depth_luma_minus8;
  sps.QpBdOffsetY = static_cast<int32_t>(6 * sps.bit_depth_luma_minus8);
  sps.BitDepthC = 8 + sps.bit_depth_chroma_minus8;
  sps.QpBdOffsetC = static_cast<int32_t>(6 * sps.bit_depth_chroma_minus8);
}

void DeriveCodedSize(avc_sps& sps) {
  sps.PicWidthInMbs = sps.pic_width_in_mbs_minus1 + 1;
  sps.PicWidthInSamplesL = kMbSize * sps.PicWidthInMbs;
  sps.PicWidthInSamplesC = sps.MbWidthC * sps.PicWidthInMbs;
  sps.PicHeightInMapUnits = sps.pic_height_in_map_units_minus1 + 1;
  sps.PicSizeInMapUnits = sps.PicWidthInMbs * sps.PicHeightInMapUnits;
  // A map unit spans two macroblock rows when field coding is allowed: 34 units with the flag at 0
  // and 68 units with it at 1 both give 68 rows, or 1088 lines.
  sps.FrameHeightInMbs = (2 - sps.frame_mbs_only_flag) * sps.PicHeightInMapUnits;
}

void DerivePictureBuffer(avc_sps& sps) {
  constexpr uint32_t kMaxDpbFrames = 16;
  constexpr uint8_t kProfilesWithIntraForm[] = {kAvcCavlc444, kAvcScalableHigh, kAvcHigh,
                                                kAvcHigh10,   kAvcHigh422,      kAvcHigh444};
  sps.level_index = LevelIndex(sps);
  // The division rounds down: a limit of 32768 macroblocks and a frame of 120 x 68 = 8160 give 4
  // frames. Both factors are at least 1 after `DeriveCodedSize`.
  sps.MaxDpbFrames =
      std::min(kAvcLevels[sps.level_index].MaxDpbMbs / (sps.PicWidthInMbs * sps.FrameHeightInMbs), kMaxDpbFrames);
  // A coded buffer size stands. Otherwise it is inferred, as 0 for an intra-only stream, which
  // keeps no reference pictures.
  if (sps.vui_parameters.bitstream_restriction_flag) return;
  const bool intra_only = sps.constraint_set3_flag && std::ranges::count(kProfilesWithIntraForm, sps.profile_idc);
  sps.vui_parameters.max_dec_frame_buffering = intra_only ? 0 : sps.MaxDpbFrames;
}

void DeriveDisplay(avc_sps& sps) {
  const avc_vui& vui = sps.vui_parameters;
  sps.display_width =
      Crop(sps.PicWidthInSamplesL, sps.SubWidthC, sps.frame_crop_left_offset, sps.frame_crop_right_offset);
  // The vertical crop unit doubles for field coding. In progressive 4:2:0 it is 2 lines, so a
  // bottom offset of 4 takes 1088 lines to 1080.
  sps.display_height = Crop(kMbSize * sps.FrameHeightInMbs, sps.SubHeightC * (2 - sps.frame_mbs_only_flag),
                            sps.frame_crop_top_offset, sps.frame_crop_bottom_offset);

  const Ratio aspect =
      DisplayAspectRatio(sps.display_width, sps.display_height, vui.aspect_ratio_idc, vui.sar_width, vui.sar_height);
  sps.aspect_ratio_num = aspect.num;
  sps.aspect_ratio_den = aspect.den;

  // A frame lasts two ticks, so a time scale of 50 with 1 unit per tick is 25 frames per second.
  // Doubling in 64 bits avoids wrapping a large tick.
  const Ratio rate = VuiFrameRate(vui.time_scale, uint64_t{2} * vui.num_units_in_tick);
  sps.frame_rate_num = rate.num;
  sps.frame_rate_den = rate.den;
}

}  // namespace

Result DeriveAvcSps(avc_sps& sps) {
  InferUnspecifiedColours(sps.vui_parameters, sps.vui_parameters.matrix_coefficients);
  DeriveSampling(sps);
  DeriveCodedSize(sps);
  sps.MaxFrameNum = 1U << (sps.log2_max_frame_num_minus4 + 4);
  const auto offsets = std::span(sps.offset_for_ref_frame).first(sps.num_ref_frames_in_pic_order_cnt_cycle);
  // The 64-bit start value makes the sum 64 bits wide; up to 255 signed 32-bit offsets could
  // overflow a narrower one.
  sps.ExpectedDeltaPerPicOrderCntCycle = std::accumulate(offsets.begin(), offsets.end(), int64_t{0});

  DerivePictureBuffer(sps);
  // This return comes before `DeriveDisplay`, so the display, frame rate and bit rate fields are
  // not filled in.
  if (sps.vui_parameters.max_dec_frame_buffering < sps.max_num_ref_frames) {
    QLOG_AT(logging::kError, 0, "", log_sources::kAvcHeaders, "avc_sps_read",
            "sps.vui_parameters.max_dec_frame_buffering(%u) >= sps.max_num_ref_frames(%u)",
            sps.vui_parameters.max_dec_frame_buffering, sps.max_num_ref_frames);
    return kBadData;
  }

  DeriveDisplay(sps);
  if (const avc_hrd* hrd = sps.vui_parameters.FirstHrd()) {
    sps.bit_rate = hrd->BitRate(0);
    sps.cpb_size = hrd->CpbSize(0);
    sps.cbr = hrd->cbr_flag[0];
  }
  return sps.display_width > 0 && sps.display_height > 0 ? kOk : kBadData;
}

}  // namespace bitstream
