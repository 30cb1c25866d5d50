// The HEVC video parameter set, as far as it concerns the base layer (H.265 7.3.2.1).
// Twin of spl/hevc/vps.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/common/parameter_sets.h"
#include "bitstream/hevc/hrd.h"
#include "bitstream/hevc/nal_unit.h"
#include "bitstream/hevc/profile_tier_level.h"

namespace bitstream {

struct hevc_vps {
  hevc_nalu nalu{};
  uint8_t vps_video_parameter_set_id{};
  uint8_t vps_base_layer_internal_flag{};
  uint8_t vps_base_layer_available_flag{};
  uint8_t vps_max_layers_minus1{};
  uint8_t vps_max_sub_layers_minus1{};
  uint8_t vps_temporal_id_nesting_flag{};
  bitstream::profile_tier_level profile_tier_level{};
  uint8_t vps_sub_layer_ordering_info_present_flag{};  ///< If 0, only the highest sub-layer has the next three.
  HevcPerSubLayer<uint32_t> vps_max_dec_pic_buffering_minus1{};
  HevcPerSubLayer<uint32_t> vps_max_num_reorder_pics{};
  HevcPerSubLayer<uint32_t> vps_max_latency_increase_plus1{};
  uint8_t vps_max_layer_id{};
  uint32_t vps_num_layer_sets_minus1{};
  std::vector<uint8_t> layer_id_included_flag;  ///< A row of `vps_max_layer_id` + 1 for each layer set from 1 on.
  uint8_t vps_timing_info_present_flag{};
  uint32_t vps_num_units_in_tick{};
  uint32_t vps_time_scale{};
  uint8_t vps_poc_proportional_to_timing_flag{};
  uint32_t vps_num_ticks_poc_diff_one_minus1{};
  uint32_t vps_num_hrd_parameters{};
  std::vector<uint32_t> hrd_layer_set_idx;
  std::vector<uint8_t> cprms_present_flag;
  std::vector<hevc_hrd> hrd_parameters;
  std::vector<uint8_t> raw;  ///< The bytes it was read from, with the start code if the context began with one.
};

using HevcVpsArray = ParameterSets<hevc_vps, HEVC_VIDEO_PARAMETER_SET_COUNT>;

/// Releases what the record owns; its counts stay as they are.
inline void hevc_vps_free(hevc_vps* vps) {
  vps->layer_id_included_flag = {};
  vps->hrd_layer_set_idx = {};
  vps->cprms_present_flag = {};
  vps->hrd_parameters = {};
  vps->raw = {};
}

/// Makes `count` cleared entries.
inline Result hevc_vps_hrd_alloc(std::vector<hevc_hrd>* hrd_parameters, uint32_t count) {
  return CatchOutOfMemory([&] {
    hrd_parameters->assign(count, {});
    return kOk;
  });
}

/// With its trailing bits; the extension is skipped and not written. A read expects a cleared record whose `nalu` is
/// filled.
void vps_rbsp_OP(CodecPass& s, hevc_vps* vps);
CODEC_OPERATIONS(vps_rbsp, kHevcSyntax);
inline constexpr auto& hevc_vps_size = vps_rbsp_OP_SIZE;
inline constexpr auto& hevc_vps_rbsp_write = vps_rbsp_OP_WRITE;

}  // namespace bitstream
