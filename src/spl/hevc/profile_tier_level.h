// What the HEVC video and sequence parameter sets both say about a stream and its temporal sub-layers.
// Twin of bitstream/hevc/profile_tier_level.h: that one has the whole syntax to print and write, this one what the
// demultiplexer needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"

namespace SPL_HEVC {

/// As many as the 3-bit count can name.
inline constexpr uint32_t kMaxSubLayers = 8;

/// profile_tier_level (ITU-T H.265, 7.3.3), without the sub-layers' own profiles and levels.
struct HEVCProfileTierLevel {
  void Read(SPL::BitstreamReader& reader, uint32_t max_sub_layers);

  uint8_t general_profile_space = 0;
  uint8_t general_tier_flag = 0;
  uint8_t general_profile_idc = 0;
  uint32_t general_profile_compatibility_flags = 0;  ///< The first flag is the most significant bit.
  uint8_t general_constraint_byte = 0;               ///< The next four flags and the four bits behind them.
  uint8_t general_progressive_source_flag = 0;
  uint8_t general_interlaced_source_flag = 0;
  uint8_t general_non_packed_constraint_flag = 0;
  uint8_t general_frame_only_constraint_flag = 0;
  uint8_t general_level_idc = 0;
  std::array<uint8_t, kMaxSubLayers> sub_layer_profile_present_flag{};
  std::array<uint8_t, kMaxSubLayers> sub_layer_level_present_flag{};
};

/// The picture buffering that one sub-layer needs.
struct HEVCSubLayerOrdering {
  static HEVCSubLayerOrdering Read(SPL::BitstreamReader& reader) {
    return {reader.ReadUE(), reader.ReadUE(), reader.ReadUE()};
  }

  uint32_t max_dec_pic_buffering_minus1 = 0;
  uint32_t max_num_reorder_pics = 0;
  uint32_t max_latency_increase_plus1 = 0;
};

}  // namespace SPL_HEVC
