/*
 * Reads the general profile, tier and level, then steps over the sub-layers' data so that the
 * caller can read on right behind the structure.
 */
#include "spl/hevc/profile_tier_level.h"

namespace SPL_HEVC {
namespace {

constexpr uint32_t kFurtherConstraintBits = 44;
// The general part has the same size up to its level: 40 bits, four flags and the 44 further bits.
constexpr uint32_t kProfileBits = 88;
constexpr uint32_t kLevelBits = 8;

}  // namespace

void HEVCProfileTierLevel::Read(SPL::BitstreamReader& reader, uint32_t max_sub_layers) {
  general_profile_space = reader.ReadBits(2);
  general_tier_flag = reader.ReadBit();
  general_profile_idc = reader.ReadBits(5);
  general_profile_compatibility_flags = reader.ReadBits(32);
  // Only peeked at: the flags and the skip below consume these bits again.
  general_constraint_byte = reader.PeekBits(8);
  general_progressive_source_flag = reader.ReadBit();
  general_interlaced_source_flag = reader.ReadBit();
  general_non_packed_constraint_flag = reader.ReadBit();
  general_frame_only_constraint_flag = reader.ReadBit();
  reader.SkipBits(kFurtherConstraintBits);
  general_level_idc = reader.ReadBits(kLevelBits);

  // Needs max_sub_layers from 1 to 8, as 0 would wrap around. With 3, two pairs of flags and 12
  // reserved bits follow, 16 in all.
  const uint32_t lower_layers = max_sub_layers - 1;
  for (uint32_t i = 0; i < lower_layers; ++i) {
    sub_layer_profile_present_flag[i] = reader.ReadBit();
    sub_layer_level_present_flag[i] = reader.ReadBit();
  }
  // reserved_zero_2bits, whose value decoders ignore (ITU-T H.265, 7.4.4): the sub-layers behind them are read on.
  if (lower_layers > 0) reader.SkipBits(2 * (kMaxSubLayers - lower_layers));
  for (uint32_t i = 0; i < lower_layers; ++i) {
    if (sub_layer_profile_present_flag[i]) reader.SkipBits(kProfileBits);
    if (sub_layer_level_present_flag[i]) reader.SkipBits(kLevelBits);
  }
}

}  // namespace SPL_HEVC
