/*
 * Codes the AVC video usability information and the HRD parameters nested in it.
 * `vui_parameters_OP` codes a presence flag before each optional group and enters the group's
 * helper when it is set, so the flags must be consistent with the record on a write. Most checks
 * here carry their own `kAvcBad...` warning code, which lets `OptionalVui` drop the VUI and keep
 * the parameter set.
 */
#include "bitstream/avc/vui.h"

#include "bitstream/common/video_ratios.h"

namespace bitstream {
namespace {

void AspectRatio(CodecPass& s, avc_vui* vui) {
  s.Bits(8, FIELD(vui->aspect_ratio_idc));
  if (vui->aspect_ratio_idc == kExtendedSar) {
    s.Bits(16, FIELD(vui->sar_width));
    s.Bits(16, FIELD(vui->sar_height));
  } else {
    // Codes up to 16 name a ratio in the standard's table; 17, for example, fails with
    // `kAvcBadAspectRatio`.
    SYNTAX_REQUIRE_CODE(s, vui->aspect_ratio_idc, <=, 16, kAvcBadAspectRatio);
  }
}

void VideoSignalType(CodecPass& s, avc_vui* vui) {
  s.Bits(3, FIELD(vui->video_format));
  // Three bits can also hold 6 and 7, which are refused.
  SYNTAX_REQUIRE_CODE(s, vui->video_format, <=, 5, kAvcBadVideoFormat);
  s.Bits(1, FIELD(vui->video_full_range_flag));
  s.Bits(1, FIELD(vui->colour_description_present_flag));
  if (vui->colour_description_present_flag) {
    s.Bits(8, FIELD(vui->colour_primaries));
    s.Bits(8, FIELD(vui->transfer_characteristics));
    s.Bits(8, FIELD(vui->matrix_coefficients));
  }
}

void ChromaLocation(CodecPass& s, avc_vui* vui) {
  s.Ue(FIELD(vui->chroma_sample_loc_type_top_field));
  SYNTAX_REQUIRE_CODE(s, vui->chroma_sample_loc_type_top_field, <=, 5, kAvcBadTopChromaLocation);
  s.Ue(FIELD(vui->chroma_sample_loc_type_bottom_field));
  SYNTAX_REQUIRE_CODE(s, vui->chroma_sample_loc_type_bottom_field, <=, 5, kAvcBadBottomChromaLocation);
}

void Timing(CodecPass& s, avc_vui* vui) {
  s.Bits(32, FIELD(vui->num_units_in_tick));
  // The frame rate is `time_scale` over twice this value, so a zero in either field gives no
  // usable rate.
  SYNTAX_REQUIRE_CODE(s, vui->num_units_in_tick, >, 0, kAvcBadUnitsInTick);
  s.Bits(32, FIELD(vui->time_scale));
  SYNTAX_REQUIRE_CODE(s, vui->time_scale, >, 0, kAvcBadTimeScale);
  s.Bits(1, FIELD(vui->fixed_frame_rate_flag));
}

void Hrd(CodecPass& s, avc_hrd* hrd) {
  // The HRD runs in its own `Try` so that its failure can be renamed. On a read it becomes
  // `kAvcBadHrd`, a warning that costs just the VUI; on other passes the original result goes on.
  const Result result = s.Try([&] { hrd_parameters_OP(s, hrd); });
  s.Ensure(result == kOk, s.reading() ? kAvcBadHrd : result);
}

void BitstreamRestriction(CodecPass& s, avc_vui* vui) {
  s.Bits(1, FIELD(vui->motion_vectors_over_pic_boundaries_flag));
  s.Ue(FIELD(vui->max_bytes_per_pic_denom));
  s.Ue(FIELD(vui->max_bits_per_mb_denom));
  s.Ue(FIELD(vui->log2_max_mv_length_horizontal));
  s.Ue(FIELD(vui->log2_max_mv_length_vertical));
  s.Ue(FIELD(vui->max_num_reorder_frames));
  // When coded, this replaces the size that `DerivePictureBuffer` would infer, and `DeriveAvcSps`
  // refuses the set if it is below `max_num_ref_frames`.
  s.Ue(FIELD(vui->max_dec_frame_buffering));
}

}  // namespace

void hrd_parameters_OP(CodecPass& s, avc_hrd* phrd) {
  s.Ue(FIELD(phrd->cpb_cnt_minus1));
  // 31 means 32 schedules, the size of the three arrays filled below.
  SYNTAX_REQUIRE(s, phrd->cpb_cnt_minus1, <=, 31);
  // Four bits bound the shift in `BitRate` to 6 + 15 = 21, so even a 33-bit mantissa fits in 64
  // bits. A scale of 0 and a coded value of 15624 give 15625 * 64 = 1000000 bits per second.
  s.Bits(4, FIELD(phrd->bit_rate_scale));
  s.Bits(4, FIELD(phrd->cpb_size_scale));
  for (size_t i : s.Each(phrd->cpb_cnt_minus1 + 1, phrd->cbr_flag)) {
    s.Ue(FIELD(phrd->bit_rate_value_minus1[i]));
    s.Ue(FIELD(phrd->cpb_size_value_minus1[i]));
    s.Bits(1, FIELD(phrd->cbr_flag[i]));
  }
  // These give the bit lengths of fields in SEI messages. The first three are stored less one, so
  // 23 means 24 bits; `time_offset_length` is stored as it is, and 0 means no such field.
  s.Bits(5, FIELD(phrd->initial_cpb_removal_delay_length_minus1));
  s.Bits(5, FIELD(phrd->cpb_removal_delay_length_minus1));
  s.Bits(5, FIELD(phrd->dpb_output_delay_length_minus1));
  s.Bits(5, FIELD(phrd->time_offset_length));
}

void vui_parameters_OP(CodecPass& s, avc_vui* vui) {
  const CodecPass::Scope scope(s, __func__);
  s.Bits(1, FIELD(vui->aspect_ratio_info_present_flag));
  if (vui->aspect_ratio_info_present_flag) AspectRatio(s, vui);
  s.Bits(1, FIELD(vui->overscan_info_present_flag));
  if (vui->overscan_info_present_flag) s.Bits(1, FIELD(vui->overscan_appropriate_flag));
  s.Bits(1, FIELD(vui->video_signal_type_present_flag));
  if (vui->video_signal_type_present_flag) VideoSignalType(s, vui);
  s.Bits(1, FIELD(vui->chroma_loc_info_present_flag));
  if (vui->chroma_loc_info_present_flag) ChromaLocation(s, vui);
  s.Bits(1, FIELD(vui->timing_info_present_flag));
  if (vui->timing_info_present_flag) Timing(s, vui);
  s.Bits(1, FIELD(vui->nal_hrd_parameters_present_flag));
  if (vui->nal_hrd_parameters_present_flag) Hrd(s, &vui->nal_hrd_parameters);
  s.Bits(1, FIELD(vui->vcl_hrd_parameters_present_flag));
  if (vui->vcl_hrd_parameters_present_flag) Hrd(s, &vui->vcl_hrd_parameters);
  // One flag serves both HRDs and is coded if either is present. `FirstHrd` tests both presence
  // flags, so this must follow them.
  if (vui->FirstHrd()) s.Bits(1, FIELD(vui->low_delay_hrd_flag));
  s.Bits(1, FIELD(vui->pic_struct_present_flag));
  s.Bits(1, FIELD(vui->bitstream_restriction_flag));
  if (vui->bitstream_restriction_flag) BitstreamRestriction(s, vui);
}

}  // namespace bitstream
