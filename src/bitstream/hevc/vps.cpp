/*
 * Describes the video parameter set once, as a walk over a CodecPass that serves reading as well
 * as writing. vps_rbsp_OP codes the fixed header and calls the helpers in bitstream order. Values
 * coded early steer later parts: the sub-layer count sizes the ordering information and the HRDs,
 * and the layer set count limits the number of HRDs.
 */
#include "bitstream/hevc/vps.h"

namespace bitstream {
namespace {

void SubLayerOrdering(CodecPass& s, hevc_vps* vps) {
  s.Bits(1, FIELD(vps->vps_sub_layer_ordering_info_present_flag));
  for (size_t i : s.Each(vps->vps_max_sub_layers_minus1 + 1, vps->vps_max_num_reorder_pics)) {
    // With the flag at 0 only the last entry is coded: for three sub-layers, 0 and 1 are skipped
    // and 2 is coded. Skipped entries are not filled in from it.
    if (!vps->vps_sub_layer_ordering_info_present_flag && i < vps->vps_max_sub_layers_minus1) continue;
    s.Ue(FIELD(vps->vps_max_dec_pic_buffering_minus1[i]));
    s.Ue(FIELD(vps->vps_max_num_reorder_pics[i]));
    s.Ue(FIELD(vps->vps_max_latency_increase_plus1[i]));
  }
}

void LayerSets(CodecPass& s, hevc_vps* vps) {
  s.Bits(6, FIELD(vps->vps_max_layer_id));
  s.Ue(FIELD(vps->vps_num_layer_sets_minus1));
  SYNTAX_REQUIRE(s, vps->vps_num_layer_sets_minus1, <, (1023 + 1));
  // Layer set 0 has no row, hence the count minus 1: a highest layer id of 5 and three sets give 6
  // * 2 = 12 flags. The 64-bit product can't wrap.
  const uint64_t flags = (vps->vps_max_layer_id + uint64_t{1}) * vps->vps_num_layer_sets_minus1;
  for (size_t i : s.Each(flags, vps->layer_id_included_flag, 1)) s.Bits(1, FIELD(vps->layer_id_included_flag[i]));
}

void Hrds(CodecPass& s, hevc_vps* vps) {
  s.Ue(FIELD(vps->vps_num_hrd_parameters));
  SYNTAX_REQUIRE(s, vps->vps_num_hrd_parameters, <=, (vps->vps_num_layer_sets_minus1 + 1));
  // The loop indexes three vectors but walks only one, so these two calls size the others
  // beforehand.
  s.Each(vps->vps_num_hrd_parameters, vps->hrd_layer_set_idx, 1);
  s.Each(vps->vps_num_hrd_parameters, vps->cprms_present_flag, 1);
  for (size_t i : s.Each(vps->vps_num_hrd_parameters, vps->hrd_parameters, 1)) {
    s.Ue(FIELD(vps->hrd_layer_set_idx[i]));
    // Entry 0 has no flag in the stream; its common part is implied.
    if (i > 0) s.Bits(1, FIELD(vps->cprms_present_flag[i]));
    const bool common = i == 0 || vps->cprms_present_flag[i];
    // Only a read may change the record. The common part is copied before the HRD call because the
    // sub-layer syntax depends on it.
    if (s.reading()) {
      vps->cprms_present_flag[i] = common;
      // An entry without the common part takes that of the one before (7.4.3.1).
      if (!common) static_cast<hevc_hrd_common&>(vps->hrd_parameters[i]) = vps->hrd_parameters[i - 1];
    }
    hevc_hrd_parameters_OP(s, &vps->hrd_parameters[i], common, vps->vps_max_sub_layers_minus1);
  }
}

void Timing(CodecPass& s, hevc_vps* vps) {
  s.Bits(32, FIELD(vps->vps_num_units_in_tick));
  s.Bits(32, FIELD(vps->vps_time_scale));
  s.Bits(1, FIELD(vps->vps_poc_proportional_to_timing_flag));
  if (vps->vps_poc_proportional_to_timing_flag) s.Ue(FIELD(vps->vps_num_ticks_poc_diff_one_minus1));
  Hrds(s, vps);
}

}  // namespace

void vps_rbsp_OP(CodecPass& s, hevc_vps* vps) {
  const CodecPass::Scope scope(s, __func__);
  s.Bits(4, FIELD(vps->vps_video_parameter_set_id));
  // The id in `nalu` must be filled beforehand, or a read fails here.
  SYNTAX_REQUIRE(s, vps->vps_video_parameter_set_id, ==, vps->nalu.vps_video_parameter_set_id);
  s.Bits(1, FIELD(vps->vps_base_layer_internal_flag));
  s.Bits(1, FIELD(vps->vps_base_layer_available_flag));
  s.Bits(6, FIELD(vps->vps_max_layers_minus1));
  s.Bits(3, FIELD(vps->vps_max_sub_layers_minus1));
  s.Bits(1, FIELD(vps->vps_temporal_id_nesting_flag));
  // Starting at the required value lets a write emit it; a read replaces it and the check then
  // tests what was there.
  uint16_t vps_reserved_0xffff_16bits = 0xffff;
  s.Bits(16, FIELD(vps_reserved_0xffff_16bits));
  SYNTAX_REQUIRE(s, vps_reserved_0xffff_16bits, ==, 0xffff);
  profile_tier_level_OP(s, &vps->profile_tier_level, true, vps->vps_max_sub_layers_minus1);
  SubLayerOrdering(s, vps);
  LayerSets(s, vps);
  s.Bits(1, FIELD(vps->vps_timing_info_present_flag));
  if (vps->vps_timing_info_present_flag) Timing(s, vps);
  // Skipping ends at the stop bit, which is where TrailingBits has to begin.
  HevcExtensionData(s, 1, "vps_extension_flag").Skip();
  s.TrailingBits();
}

}  // namespace bitstream
