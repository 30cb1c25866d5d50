// Descriptors for HEVC video, its layers and its tiles.
#pragma once

#include "bitstream/mpeg2s/descriptors/avc_descriptors.h"

namespace bitstream {

// Unlike the other descriptors here it derives straight from `Descriptor`, so its tag belongs to
// the main space and no extension tag precedes the fields. The members hold the raw codes, one per
// bit field.
struct HevcVideoDescriptor : DescriptorOf<HevcVideoDescriptor, TAG_HEVC_video_descriptor> {
  uint8_t profile_space{};
  uint8_t tier_flag{};
  uint8_t profile_idc{};
  uint32_t profile_compatibility_indication{};
  uint8_t progressive_source_flag{};
  uint8_t interlaced_source_flag{};
  uint8_t non_packed_constraint_flag{};
  uint8_t frame_only_constraint_flag{};
  // Wider than 32 bits, hence the 64-bit type; the layout has room for the low 44 bits.
  uint64_t copied_44bits{};
  uint8_t level_idc{};
  uint8_t temporal_layer_subset_flag{};
  uint8_t HEVC_still_present_flag{};
  uint8_t HEVC_24hr_picture_present_flag{};
  uint8_t sub_pic_hrd_params_not_present_flag{};
  uint8_t HDR_WCG_idc{};
  // This and `temporal_id_max` are in the body only while `temporal_layer_subset_flag` is 1, but
  // the defaulted comparison looks at them in either case.
  uint8_t temporal_id_min{};
  uint8_t temporal_id_max{};

  HevcVideoDescriptor() = default;
  HevcVideoDescriptor(uint8_t length, uint8_t profile_space, uint8_t tier_flag, uint8_t profile_idc,
                      uint32_t profile_compatibility_indication, uint8_t progressive_source_flag,
                      uint8_t interlaced_source_flag, uint8_t non_packed_constraint_flag,
                      uint8_t frame_only_constraint_flag, uint64_t copied_44bits, uint8_t level_idc,
                      uint8_t temporal_layer_subset_flag, uint8_t HEVC_still_present_flag,
                      uint8_t HEVC_24hr_picture_present_flag, uint8_t sub_pic_hrd_params_not_present_flag,
                      uint8_t HDR_WCG_idc, uint8_t temporal_id_min, uint8_t temporal_id_max);
  void Syntax(Pass& s) override;
  bool operator==(const HevcVideoDescriptor&) const = default;
};

// `PictureTimeBase` is mixed in as a second base, so its fields are members here and take part in
// equality. They are visited only when `picture_and_timing_info_present_flag` is 1.
struct HevcTimingAndHrdDescriptor
    : DescriptorOf<HevcTimingAndHrdDescriptor, TAG_HEVC_timing_and_HRD_descriptor, ExtensionDescriptor>,
      PictureTimeBase {
  uint8_t hrd_management_valid_flag{};
  uint8_t target_schedule_idx_not_present_flag{};
  uint8_t target_schedule_idx{};
  uint8_t picture_and_timing_info_present_flag{};

  void Syntax(Pass& s) override;
  bool operator==(const HevcTimingAndHrdDescriptor&) const = default;
};

// Holds a run of 12-byte profile blocks followed by a list of operation points, each with its own
// count.
struct HevcOperationPointDescriptor
    : DescriptorOf<HevcOperationPointDescriptor, TAG_HEVC_operation_point_descriptor, ExtensionDescriptor> {
  // Packs into one byte: a reserved bit, the flag and a six-bit reference.
  struct EsReference {
    uint8_t prepend_dependencies{};
    uint8_t ES_reference{};
    bool operator==(const EsReference&) const = default;
  };

  // Also one byte, with two flags and a six-bit index, 0 to 63.
  struct EsInOp {
    uint8_t necessary_layer_flag{};
    uint8_t output_layer_flag{};
    uint8_t ptl_ref_idx{};
    bool operator==(const EsInOp&) const = default;
  };

  // A part of the descriptor with no tag or length of its own. It takes four bytes with both lists
  // empty and no optional field, and up to eight more for the frame rate and the two bit rates.
  struct OperationPoint {
    uint8_t target_ols{};
    uint8_t ES_count{};
    std::vector<EsReference> es;
    // Six bits wide, so `esInOp` can have at most 63 entries, against 255 for `es`.
    uint8_t numEsInOp{};
    std::vector<EsInOp> esInOp;
    uint8_t avg_bit_rate_info_flag{};
    uint8_t max_bit_rate_info_flag{};
    uint8_t constant_frame_rate_info_idc{};
    uint8_t applicable_temporal_id{};
    // Twelve bits, 0 to 4095, present while `constant_frame_rate_info_idc` is not zero.
    uint16_t frame_rate_indicator{};
    uint32_t avg_bit_rate{};
    uint32_t max_bit_rate{};
    void Syntax(Pass& s);
    bool operator==(const OperationPoint&) const = default;
  };

  // Overwritten from the size of `profile_tier_level_info` when measuring, so a value set by hand
  // does not last.
  uint8_t num_ptl{};
  // The blocks lie end to end without separators: block 2 starts at byte 24.
  std::vector<uint8_t> profile_tier_level_info;
  uint8_t operation_points_count{};
  std::vector<OperationPoint> operation_points;

  void Syntax(Pass& s) override;
  bool operator==(const HevcOperationPointDescriptor&) const = default;
};

// The embedded layers come last in the body, although their count precedes `hierarchy_channel`.
struct HevcHierarchyExtensionDescriptor
    : DescriptorOf<HevcHierarchyExtensionDescriptor, TAG_HEVC_hierarchy_extension_descriptor, ExtensionDescriptor> {
  uint16_t extension_dimension_bits{};
  uint8_t hierarchy_layer_index{};
  uint8_t temporal_id{};
  uint8_t nuh_layer_id{};
  uint8_t tref_present_flag{};
  uint8_t num_embedded_layers{};
  uint8_t hierarchy_channel{};
  // One byte per layer, of which the low six bits are the index; at most 63 entries.
  std::vector<uint8_t> hierarchy_ext_embedded_layer_index;

  void Syntax(Pass& s) override;
  bool operator==(const HevcHierarchyExtensionDescriptor&) const = default;
};

/// Everything after `substream_id` exists only while `descriptor_length` is above 2, so set that before measuring.
struct HevcTileSubstreamDescriptor
    : DescriptorOf<HevcTileSubstreamDescriptor, TAG_HEVC_tile_substream_descriptor, ExtensionDescriptor> {
  uint8_t reference_flag{};
  uint8_t substream_id{};
  uint8_t preamble_flag{};
  uint8_t pattern_reference{};
  // Runs parallel to `additional_substream_id`: entry i of both shares one byte.
  std::vector<uint8_t> flag;
  std::vector<uint8_t> additional_substream_id;

  void Syntax(Pass& s) override;
  // Written out rather than defaulted, so that members outside the current layout do not make two
  // descriptors differ.
  bool operator==(const HevcTileSubstreamDescriptor&) const;

 private:
  // The length counts the extension tag and the byte with `reference_flag`, so 2 means that
  // nothing follows.
  bool HasTail() const { return descriptor_length > 2; }
  void AdditionalSubstreams(Pass& s);
};

// The layouts depend on `substream_marking_flag` of this object, so a `SubregionLayout` cannot be
// laid out by itself and has no `Syntax`.
struct HevcSubregionDescriptor
    : DescriptorOf<HevcSubregionDescriptor, TAG_HEVC_subregion_descriptor, ExtensionDescriptor> {
  struct SubregionLayout {
    uint8_t preamble_substream_id{};
    // One less than the size of each pattern; taken from the first pattern when measuring, if
    // there is one.
    uint8_t substream_count_minus_1{};
    uint8_t level{};
    uint16_t picture_size_hor{};
    uint16_t picture_size_vert{};
    uint8_t pattern_count{};
    // One inner vector per pattern, at most 127, and the inner vectors must have the same size.
    std::vector<std::vector<uint8_t>> substream_offset;
    bool operator==(const SubregionLayout&) const = default;
  };

  uint8_t substream_marking_flag{};
  uint8_t substream_ifs_per_line{};
  uint8_t total_substream_ids{};
  uint8_t level_full_panorama{};
  std::vector<SubregionLayout> substreams;

  void Syntax(Pass& s) override;
  bool operator==(const HevcSubregionDescriptor&) const = default;

 private:
  // Const because it reads the marking flag here but changes only `l`.
  void LayoutSyntax(Pass& s, SubregionLayout& l) const;
};

}  // namespace bitstream
