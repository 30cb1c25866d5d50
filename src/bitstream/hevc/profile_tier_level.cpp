/*
 * Describes the syntax of a profile, tier and level structure once for all passes of a
 * `CodecPass`. The entry point codes the general profile and level, then a table of presence flags
 * for the sub-layers, then the profiles and levels which those flags announce. One routine handles
 * both the general profile and that of a sub-layer, choosing the members by whether it was given
 * an index. How the constraint bits divide up depends on the profile fields coded just before
 * them.
 */
#include "bitstream/hevc/profile_tier_level.h"

#include <initializer_list>
#include <optional>

#include "bitstream/common/fixed_bits.h"

namespace bitstream {
namespace {

/// profile_idc (H.265 A.3, G.11, H.11, I.11).
enum Profile : uint8_t {
  // The values run on by one from here to 10. They also serve as indexes into the compatibility
  // flags, so neither the order nor the start may change.
  kMain = 1,
  kMain10,
  kMainStillPicture,
  kRangeExtensions,
  kHighThroughput,
  kMultiviewMain,
  kScalableMain,
  k3dMain,
  kScreenContent,
  kScalableRangeExtensions,
};

/// The 88 bits of a sub-layer's profile or, without one, of the general profile.
void ProfilePart(CodecPass& s, profile_tier_level* ptl, std::optional<size_t> sub_layer) {
// Pastes the name onto both prefixes and picks one by `general`, so each field needs a general and
// a sub-layer member with the same ending.
#define PROFILE_FIELD(name) EITHER_FIELD(general, ptl->general_##name, ptl->sub_layer_##name[i])
  const bool general = !sub_layer;
  // For the general profile the index is 0, which keeps the sub-layer expressions in range though
  // they are not chosen.
  const size_t i = sub_layer.value_or(0);
  // This has to be a reference, as do the flags below: a read fills them in further down, and
  // `any_of` must then see the new values.
  const uint8_t& profile_idc = general ? ptl->general_profile_idc : ptl->sub_layer_profile_idc[i];
  HevcProfileFlags& profile_compatibility_flag =
      general ? ptl->general_profile_compatibility_flag : ptl->sub_layer_profile_compatibility_flag[i];
  const auto any_of = [&](std::initializer_list<Profile> profiles) {
    // A set compatibility flag counts as much as the profile itself: profile_idc 1 with flag 4 set
    // takes the range extensions branch.
    return std::ranges::any_of(profiles, [&](Profile p) { return profile_idc == p || profile_compatibility_flag[p]; });
  };

  s.Bits(2, PROFILE_FIELD(profile_space));
  s.Bits(1, PROFILE_FIELD(tier_flag));
  s.Bits(5, PROFILE_FIELD(profile_idc));
  for (uint8_t& flag : profile_compatibility_flag) s.Bits(1, "profile_compatibility_flag", flag);
  s.Bits(1, PROFILE_FIELD(progressive_source_flag));
  s.Bits(1, PROFILE_FIELD(interlaced_source_flag));
  s.Bits(1, PROFILE_FIELD(non_packed_constraint_flag));
  s.Bits(1, PROFILE_FIELD(frame_only_constraint_flag));
  if (any_of({kRangeExtensions, kHighThroughput, kMultiviewMain, kScalableMain, k3dMain, kScreenContent,
              kScalableRangeExtensions})) {
    s.Bits(1, PROFILE_FIELD(max_12bit_constraint_flag));
    s.Bits(1, PROFILE_FIELD(max_10bit_constraint_flag));
    s.Bits(1, PROFILE_FIELD(max_8bit_constraint_flag));
    s.Bits(1, PROFILE_FIELD(max_422chroma_constraint_flag));
    s.Bits(1, PROFILE_FIELD(max_420chroma_constraint_flag));
    s.Bits(1, PROFILE_FIELD(max_monochrome_constraint_flag));
    s.Bits(1, PROFILE_FIELD(intra_constraint_flag));
    s.Bits(1, PROFILE_FIELD(one_picture_only_constraint_flag));
    s.Bits(1, PROFILE_FIELD(lower_bit_rate_constraint_flag));
    // For a sub-layer only high throughput brings the 14-bit flag; the general profile has it for
    // two more profiles.
    const bool deep = any_of({kHighThroughput}) || (general && any_of({kScreenContent, kScalableRangeExtensions}));
    if (deep) s.Bits(1, PROFILE_FIELD(max_14bit_constraint_flag));
    // Both ways the constraint part stays 43 bits long: 9 flags, the 14-bit flag and 33 bits, or 9
    // flags and 34 bits.
    LongField(s, deep ? 33 : 34, PROFILE_FIELD(reserved_bits));
    SYNTAX_REQUIRE_THAT(s, !general || ptl->general_reserved_bits == 0, kBadData, "reserved_value(%llu) == 0(%llu)",
                        static_cast<unsigned long long>(ptl->general_reserved_bits), 0ULL);
  } else {
    LongField(s, 43, PROFILE_FIELD(reserved_bits));
  }
  // The last of the 88 bits is present in either case; the profile only decides whether it has a
  // meaning or is reserved.
  if (any_of({kMain, kMain10, kMainStillPicture, kRangeExtensions, kHighThroughput, kScreenContent})) {
    s.Bits(1, PROFILE_FIELD(inbld_flag));
  } else {
    ReservedZeros(s, 1);
  }
#undef PROFILE_FIELD
}

}  // namespace

void profile_tier_level_OP(CodecPass& s, profile_tier_level* ptl, bool profilePresentFlag,
                           uint32_t maxNumSubLayersMinus1) {
  const CodecPass::Scope scope(s, __func__);
  if (profilePresentFlag) ProfilePart(s, ptl, std::nullopt);
  s.Bits(8, FIELD(ptl->general_level_idc));
  // A single sub-layer has no presence table, so its padding is left out too.
  if (maxNumSubLayersMinus1 == 0) return;
  for (size_t i : s.Each(maxNumSubLayersMinus1, ptl->sub_layer_level_idc)) {
    s.Bits(1, FIELD(ptl->sub_layer_profile_present_flag[i]));
    s.Bits(1, FIELD(ptl->sub_layer_level_present_flag[i]));
  }
  // Fills the table up to its fixed size. With maxNumSubLayersMinus1 = 2 and room for eight pairs,
  // two pairs of flags and six of zeros make 16 bits.
  for (size_t i = maxNumSubLayersMinus1; i < kHevcMaxSubLayers; ++i) ReservedZeros(s, 2);
  // A second loop is needed because the presence flags of all sub-layers come before the first
  // profile or level. What is absent keeps its earlier value.
  for (size_t i : s.Each(maxNumSubLayersMinus1, ptl->sub_layer_level_idc)) {
    if (ptl->sub_layer_profile_present_flag[i]) ProfilePart(s, ptl, i);
    if (ptl->sub_layer_level_present_flag[i]) s.Bits(8, FIELD(ptl->sub_layer_level_idc[i]));
  }
}

}  // namespace bitstream
