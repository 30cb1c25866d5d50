/*
 * Codes the HRD parameters: an optional common part, then for each sub-layer its picture rate
 * fields and up to two sets of delivery schedules. Flags from the common part decide which
 * schedules follow and whether they carry sub-picture values, so it has to be coded, or already be
 * in the record, before any sub-layer.
 */
#include "bitstream/hevc/hrd.h"

namespace bitstream {
namespace {

void CommonPart(CodecPass& s, hevc_hrd* hrd) {
  s.Bits(1, FIELD(hrd->nal_hrd_parameters_present_flag));
  s.Bits(1, FIELD(hrd->vcl_hrd_parameters_present_flag));
  // With neither NAL nor VCL schedules, the common part is just these two flags.
  if (!hrd->HasSchedules()) return;
  s.Bits(1, FIELD(hrd->sub_pic_hrd_params_present_flag));
  if (hrd->sub_pic_hrd_params_present_flag) {
    s.Bits(8, FIELD(hrd->tick_divisor_minus2));
    s.Bits(5, FIELD(hrd->du_cpb_removal_delay_increment_length_minus1));
    s.Bits(1, FIELD(hrd->sub_pic_cpb_params_in_pic_timing_sei_flag));
    s.Bits(5, FIELD(hrd->dpb_output_delay_du_length_minus1));
  }
  s.Bits(4, FIELD(hrd->bit_rate_scale));
  s.Bits(4, FIELD(hrd->cpb_size_scale));
  if (hrd->sub_pic_hrd_params_present_flag) s.Bits(4, FIELD(hrd->cpb_size_du_scale));
  s.Bits(5, FIELD(hrd->initial_cpb_removal_delay_length_minus1));
  s.Bits(5, FIELD(hrd->au_cpb_removal_delay_length_minus1));
  s.Bits(5, FIELD(hrd->dpb_output_delay_length_minus1));
}

void SubLayer(CodecPass& s, hevc_hrd* hrd, size_t i) {
  s.Bits(1, FIELD(hrd->fixed_pic_rate_general_flag[i]));
  if (hrd->fixed_pic_rate_general_flag[i]) {
    // Not in the stream: a rate fixed in general is also fixed within the sequence. It has to be
    // set here because the next choice tests it.
    hrd->fixed_pic_rate_within_cvs_flag[i] = 1;
  } else {
    s.Bits(1, FIELD(hrd->fixed_pic_rate_within_cvs_flag[i]));
  }
  if (hrd->fixed_pic_rate_within_cvs_flag[i]) {
    s.Ue(FIELD(hrd->elemental_duration_in_tc_minus1[i]));
  } else {
    // Coded only when the rate is not fixed. Otherwise the flag keeps the record's value, 0 in a
    // fresh one, and the schedule count follows.
    s.Bits(1, FIELD(hrd->low_delay_hrd_flag[i]));
  }
  if (!hrd->low_delay_hrd_flag[i]) {
    s.Ue(FIELD(hrd->cpb_cnt_minus1[i]));
    // One less than the count, so 31 stands for the 32 schedules that the arrays can hold.
    SYNTAX_REQUIRE_RANGE(s, hrd->cpb_cnt_minus1[i], 0, 31);
  }
  const auto schedules = [&](hevc_sub_layer_hrd& layer) {
    sub_layer_hrd_parameters_OP(s, &layer, hrd->cpb_cnt_minus1[i], hrd->sub_pic_hrd_params_present_flag);
  };
  // All NAL schedules come before the VCL ones, and both use the same count.
  if (hrd->nal_hrd_parameters_present_flag) schedules(hrd->nal_sub_layer_hrd[i]);
  if (hrd->vcl_hrd_parameters_present_flag) schedules(hrd->vcl_sub_layer_hrd[i]);
}

}  // namespace

void sub_layer_hrd_parameters_OP(CodecPass& s, hevc_sub_layer_hrd* hrd, uint32_t cpb_cnt_minus1,
                                 bool sub_pic_hrd_params_present_flag) {
  if (static_cast<int32_t>(cpb_cnt_minus1) < 0) return;  // A count of -1 or less: no schedule.
  for (size_t j : s.Each(cpb_cnt_minus1 + uint64_t{1}, hrd->cbr_flag)) {
    s.Ue(FIELD(hrd->bit_rate_value_minus1[j]));
    s.Ue(FIELD(hrd->cpb_size_value_minus1[j]));
    if (sub_pic_hrd_params_present_flag) {
      s.Ue(FIELD(hrd->cpb_size_du_value_minus1[j]));
      s.Ue(FIELD(hrd->bit_rate_du_value_minus1[j]));
    }
    s.Bits(1, FIELD(hrd->cbr_flag[j]));
  }
}

void hevc_hrd_parameters_OP(CodecPass& s, hevc_hrd* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1) {
  const CodecPass::Scope scope(s, "hrd_parameters_OP");
  if (commonInfPresentFlag) CommonPart(s, hrd);
  if (static_cast<int32_t>(maxNumSubLayersMinus1) < 0) return;  // No sub-layer.
  // The argument is one less than the count: 2 codes sub-layers 0, 1 and 2.
  for (size_t i : s.Each(maxNumSubLayersMinus1 + 1, hrd->cpb_cnt_minus1)) SubLayer(s, hrd, i);
}

}  // namespace bitstream
