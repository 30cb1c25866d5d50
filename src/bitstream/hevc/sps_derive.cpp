/*
 * Computes the variables that follow from an SPS once its syntax has been read, and checks the
 * values they depend on. DeriveHevcSps drives it: sampling comes first because cropping needs
 * SubWidthC and SubHeightC, then display size, frame rate and bit rate. The block sizes wait until
 * the checks have bounded the coding tree block size. Results go into the same hevc_sps, so later
 * steps read what earlier ones stored, and validate_sps compares block variables that must already
 * be derived.
 */
#include <algorithm>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/vui_values.h"
#include "bitstream/hevc/sps.h"

namespace bitstream {
namespace {

constexpr CodecSyntax kCheckSyntax{log_sources::kHevcHeaders, true};

/// Runs `checks(s)` on values that are already read, and logs a failure under `name`.
Result Check(const char* name, const auto& checks) {
  // The context stays empty: the checks only compare stored values, and the pass is there to log
  // and to carry the result.
  BitstreamContext no_data;
  CodecPass s(no_data, CodecPass::Mode::kRead, kCheckSyntax);
  const CodecPass::Scope scope(s, name);
  checks(s);
  return s.result();
}

/// H.265 7.4.3.2.1 orders these two between sub-layers; the latency limit may fall (0 means none).
void CheckSubLayerOrdering(CodecPass& s, const hevc_sps& sps) {
  for (size_t i = 1; i <= sps.sps_max_sub_layers_minus1; ++i) {
    SYNTAX_REQUIRE(s, sps.sps_max_dec_pic_buffering_minus1[i], >=, sps.sps_max_dec_pic_buffering_minus1[i - 1]);
    SYNTAX_REQUIRE(s, sps.sps_max_num_reorder_pics[i], >=, sps.sps_max_num_reorder_pics[i - 1]);
  }
}

void DeriveSampling(hevc_sps& sps) {
  // Separately coded planes are each decoded like monochrome, so 4:4:4 with the flag set gives 0
  // here. The two divisors below still follow chroma_format_idc.
  sps.ChromaArrayType = sps.separate_colour_plane_flag ? 0 : sps.chroma_format_idc;
  // 4:2:0 halves both directions and 4:2:2 only the width; monochrome and 4:4:4 keep 1, so the
  // divisions in DeriveBlocks never meet a zero.
  sps.SubWidthC = InRange(sps.chroma_format_idc, kHevcChroma420, kHevcChroma422) ? 2 : 1;
  sps.SubHeightC = sps.chroma_format_idc == kHevcChroma420 ? 2 : 1;
}

void DeriveDisplay(hevc_sps& sps) {
  hevc_vui& vui = sps.vui_parameters;
  InferUnspecifiedColours(vui, vui.matrix_coeffs);
  // Without a VUI the flag was not in the stream, so it is inferred. This has to precede the next
  // line, which reads it.
  if (!sps.vui_parameters_present_flag) vui.frame_field_info_present_flag = sps.HasScanTypePerPicture();
  // When pictures are single fields, two make a frame: fields cropped to 540 lines give a display
  // height of 2 * 540 = 1080.
  const uint32_t pictures_in_frame = vui.field_seq_flag && vui.frame_field_info_present_flag ? 2 : 1;

  sps.display_width =
      Crop(sps.pic_width_in_luma_samples, sps.SubWidthC, sps.conf_win_left_offset, sps.conf_win_right_offset);
  sps.display_height = pictures_in_frame * Crop(sps.pic_height_in_luma_samples, sps.SubHeightC, sps.conf_win_top_offset,
                                                sps.conf_win_bottom_offset);
  const Ratio shape =
      DisplayAspectRatio(sps.display_width, sps.display_height, vui.aspect_ratio_idc, vui.sar_width, vui.sar_height);
  sps.display_aspect_ratio_num = static_cast<int32_t>(shape.num);
  sps.display_aspect_ratio_den = static_cast<int32_t>(shape.den);

  // A frame of two fields lasts two ticks, so a time scale of 50 with 1 unit in a tick gives 50 /
  // 2 = 25 frames a second. The product is taken in 64 bits because doubling a 32-bit tick could
  // wrap.
  const Ratio rate = VuiFrameRate(vui.vui_time_scale, uint64_t{pictures_in_frame} * vui.vui_num_units_in_tick);
  sps.frame_rate_num = static_cast<int32_t>(rate.num);
  sps.frame_rate_den = static_cast<int32_t>(rate.den);
}

// H.265 E.3.3.
void DeriveBitRate(hevc_sps& sps) {
  const hevc_hrd& hrd = sps.vui_parameters.hrd_parameters;
  // Without schedules bit_rate, cpb_size and cbr keep the values they had.
  if (!hrd.HasSchedules()) return;
  // NAL parameters win over VCL ones when both are there; only sub-layer 0 and its first schedule
  // are used.
  const hevc_sub_layer_hrd& lowest =
      hrd.nal_hrd_parameters_present_flag ? hrd.nal_sub_layer_hrd[0] : hrd.vcl_sub_layer_hrd[0];
  // Adding 1 in 64 bits keeps the largest 32-bit value from wrapping to 0. A stored 15624 with
  // scale 0 gives 15625 << 6 = 1000000 bits a second.
  sps.bit_rate = (lowest.bit_rate_value_minus1[0] + uint64_t{1}) << (6 + hrd.bit_rate_scale);
  sps.cpb_size = (lowest.cpb_size_value_minus1[0] + uint64_t{1}) << (4 + hrd.cpb_size_scale);
  sps.cbr = lowest.cbr_flag[0];
}

// Needs SubWidthC and SubHeightC from DeriveSampling, and a CtbLog2SizeY small enough for the
// shifts, which DeriveHevcSps checks first.
void DeriveBlocks(hevc_sps& sps) {
  const uint32_t width = sps.pic_width_in_luma_samples;
  const uint32_t height = sps.pic_height_in_luma_samples;
  sps.MinTbLog2SizeY = sps.log2_min_luma_transform_block_size_minus2 + 2;
  sps.MaxTbLog2SizeY = sps.MinTbLog2SizeY + sps.log2_diff_max_min_luma_transform_block_size;
  sps.MinCbLog2SizeY = sps.log2_min_luma_coding_block_size_minus3 + 3;
  sps.CtbLog2SizeY = sps.MinCbLog2SizeY + sps.log2_diff_max_min_luma_coding_block_size;
  sps.MinCbSizeY = 1U << sps.MinCbLog2SizeY;
  sps.CtbSizeY = 1U << sps.CtbLog2SizeY;
  sps.PicWidthInMinCbsY = width / sps.MinCbSizeY;
  sps.PicHeightInMinCbsY = height / sps.MinCbSizeY;
  // Coding tree blocks round up, as those at the right and bottom edges may be partial, while the
  // minimum block counts above round down. For 1920x1080 with 64-sample blocks this gives 30 by
  // 17, the last row being only 56 lines high.
  sps.PicWidthInCtbsY = (width + sps.CtbSizeY - 1) / sps.CtbSizeY;
  sps.PicHeightInCtbsY = (height + sps.CtbSizeY - 1) / sps.CtbSizeY;
  sps.PicSizeInMinCbsY = sps.PicWidthInMinCbsY * sps.PicHeightInMinCbsY;
  sps.PicSizeInCtbsY = sps.PicWidthInCtbsY * sps.PicHeightInCtbsY;
  sps.PicSizeInSamplesY = width * height;
  sps.PicWidthInSamplesC = width / sps.SubWidthC;
  sps.PicHeightInSamplesC = height / sps.SubHeightC;
  sps.CtbWidthC = sps.CtbSizeY / sps.SubWidthC;
  sps.CtbHeightC = sps.CtbSizeY / sps.SubHeightC;
}

}  // namespace

// The checks below log under the name given to Check, which the pass substitutes for __func__.
// NOLINTBEGIN(bugprone-lambda-function-name)
Result DeriveHevcSps(hevc_sps& sps) {
  DeriveSampling(sps);
  DeriveDisplay(sps);
  DeriveBitRate(sps);
  const Result result = Check("hevc_sps_read", [&](CodecPass& s) {
    CheckSubLayerOrdering(s, sps);
    SYNTAX_REQUIRE(s, sps.display_width, >, 0);
    SYNTAX_REQUIRE(s, sps.display_height, >, 0);
    // Summed in 64 bits so that a huge element can't wrap into range: 3 + 4294967295 would be 2 in
    // 32 bits.
    const uint64_t CtbLog2SizeY =
        uint64_t{3} + sps.log2_min_luma_coding_block_size_minus3 + sps.log2_diff_max_min_luma_coding_block_size;
    SYNTAX_REQUIRE(s, CtbLog2SizeY, <=, 15);
  });
  // Leaving here keeps DeriveBlocks from shifting by an unchecked amount; the block variables and
  // `valid` are then not updated.
  if (result != kOk) return result;
  DeriveBlocks(sps);
  // A failure here is recorded only in `valid`, and the function still returns kOk, so a caller
  // has to look at both.
  sps.valid = validate_sps(&sps) == kOk;
  return kOk;
}

Result validate_sps(const hevc_sps* sps) {
  return Check(__func__, [&](CodecPass& s) {
    SYNTAX_REQUIRE_CODE(s, sps->MinTbLog2SizeY, <, sps->MinCbLog2SizeY, kHevcBadMinTransformSize);
    // The limit is the smaller of the coding tree block and 32x32: a log2 size of 6 allows 5, and
    // 4 allows 4.
    SYNTAX_REQUIRE_CODE(s, sps->MaxTbLog2SizeY, <=, ((sps->CtbLog2SizeY) < (5) ? (sps->CtbLog2SizeY) : (5)),
                        kHevcBadMaxTransformSize);
    // The depth is the number of halvings from the coding tree block to the smallest transform, so
    // 6 and 2 allow 4. The difference is not negative if the first check holds, as CtbLog2SizeY is
    // at least MinCbLog2SizeY.
    SYNTAX_REQUIRE_CODE(s, sps->max_transform_hierarchy_depth_inter, <=, sps->CtbLog2SizeY - sps->MinTbLog2SizeY,
                        kHevcBadInterTransformDepth);
    SYNTAX_REQUIRE_CODE(s, sps->max_transform_hierarchy_depth_intra, <=, sps->CtbLog2SizeY - sps->MinTbLog2SizeY,
                        kHevcBadIntraTransformDepth);
  });
}
// NOLINTEND(bugprone-lambda-function-name)

}  // namespace bitstream
