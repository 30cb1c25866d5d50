// The profile, tier and level of an HEVC stream and of its temporal sub-layers (H.265 7.3.3).
// Twin of spl/hevc/profile_tier_level.h: that one reads what the demultiplexer needs, this one the whole syntax to
// print and write.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/hevc/syntax.h"

namespace bitstream {

/// A flag for each value of profile_idc.
using HevcProfileFlags = std::array<uint8_t, 32>;

// The general members and those of the sub-layers repeat the same name endings, on which the
// coding routine relies to pick one or the other. A new profile field therefore has to be added to
// both groups.
struct profile_tier_level {
  uint8_t general_profile_space{};
  uint8_t general_tier_flag{};
  uint8_t general_profile_idc{};
  // Flag j says that the stream also conforms to profile j, so several may be set next to
  // general_profile_idc.
  HevcProfileFlags general_profile_compatibility_flag{};
  uint8_t general_progressive_source_flag{};
  uint8_t general_interlaced_source_flag{};
  uint8_t general_non_packed_constraint_flag{};
  uint8_t general_frame_only_constraint_flag{};
  // This flag and the eight after it are coded only for the range extensions and the later
  // profiles. For the others they stay 0 and their bits are part of general_reserved_bits.
  uint8_t general_max_12bit_constraint_flag{};
  uint8_t general_max_10bit_constraint_flag{};
  uint8_t general_max_8bit_constraint_flag{};
  uint8_t general_max_422chroma_constraint_flag{};
  uint8_t general_max_420chroma_constraint_flag{};
  uint8_t general_max_monochrome_constraint_flag{};
  uint8_t general_intra_constraint_flag{};
  uint8_t general_one_picture_only_constraint_flag{};
  uint8_t general_lower_bit_rate_constraint_flag{};
  // Where the profile does not have this flag, its bit goes to general_reserved_bits, which then
  // holds 34 bits and not 33.
  uint8_t general_max_14bit_constraint_flag{};
  uint64_t general_reserved_bits{};  ///< What the flags above leave of the 43 constraint bits.
  uint8_t general_inbld_flag{};
  // Thirty times the level number: 93 is level 3.1 and 120 is level 4.
  uint8_t general_level_idc{};

  // The sub-layer arrays are indexed by temporal sub-layer, from 0 up to but not including
  // maxNumSubLayersMinus1. The highest sub-layer has no entry, as the general fields describe it.
  HevcPerSubLayer<uint8_t> sub_layer_profile_present_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_level_present_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_profile_space{};
  HevcPerSubLayer<uint8_t> sub_layer_tier_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_profile_idc{};
  HevcPerSubLayer<HevcProfileFlags> sub_layer_profile_compatibility_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_progressive_source_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_interlaced_source_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_non_packed_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_frame_only_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_max_12bit_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_max_10bit_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_max_8bit_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_max_422chroma_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_max_420chroma_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_max_monochrome_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_intra_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_one_picture_only_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_lower_bit_rate_constraint_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_max_14bit_constraint_flag{};
  // Holds 33, 34 or 43 bits, as the general one does, but is carried through without a check for
  // zero.
  HevcPerSubLayer<uint64_t> sub_layer_reserved_bits{};
  HevcPerSubLayer<uint8_t> sub_layer_inbld_flag{};
  HevcPerSubLayer<uint8_t> sub_layer_level_idc{};
};

// The last two arguments are not coded here but come from the caller. They decide which fields
// exist, so a write needs the values that the read had.
void profile_tier_level_OP(CodecPass& s, profile_tier_level* ptl, bool profilePresentFlag,
                           uint32_t maxNumSubLayersMinus1);
CODEC_OPERATIONS(profile_tier_level, kHevcSyntax);

}  // namespace bitstream
