// The HEVC video parameter set of a single-layer stream (ITU-T H.265, 7.3.2.1).
// Twin of bitstream/hevc/vps.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/hevc/nal_unit.h"
#include "spl/hevc/profile_tier_level.h"

namespace SPL_HEVC {

struct HEVCHdrVPS : HEVCNalUnit {
  static constexpr uint32_t kMaxId = 15;

  bool Parse(const uint8_t* data, uint32_t size);

  uint32_t GetId() const { return vps_video_parameter_set_id; }
  bool HasIdInRange() const { return GetId() <= kMaxId; }
  /// In 100 ns, a clock tick of vps_num_units_in_tick / vps_time_scale (7.4.3.1); 0 without plausible timing.
  uint32_t GetFrameDuration() const;

  uint8_t vps_video_parameter_set_id = 0;
  uint8_t max_sub_layers = 0;
  uint8_t vps_temporal_id_nesting_flag = 0;
  HEVCProfileTierLevel profile_tier_level;
  uint8_t vps_sub_layer_ordering_info_present_flag = 0;
  std::array<HEVCSubLayerOrdering, kMaxSubLayers> ordering{};  ///< Without the flag, only the highest is filled.
  uint8_t vps_max_layer_id = 0;
  uint32_t num_layer_sets = 0;
  uint8_t vps_timing_info_present_flag = 0;
  uint32_t vps_num_units_in_tick = 0;
  uint32_t vps_time_scale = 0;
  uint8_t vps_poc_proportional_to_timing_flag = 0;
  uint32_t vps_num_ticks_poc_diff_one_minus1 = 0;
  uint32_t vps_num_hrd_parameters = 0;
};

}  // namespace SPL_HEVC
