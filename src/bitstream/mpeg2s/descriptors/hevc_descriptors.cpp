/*
 * Lays out the bodies of the HEVC descriptors as sequences of field calls on a `Pass`, so one
 * `Syntax` serves every kind of pass. `Descriptor::Walk` frames it with tag and length, and
 * `Header` puts the extension tag in front where the base is `ExtensionDescriptor`. The order of
 * calls is the layout itself, and values visited early steer what follows: flags switch parts on
 * and counts size the lists. Tests for the kind of pass stand where a count or a vector has to be
 * brought into line with the data before it is visited.
 */
#include "bitstream/mpeg2s/descriptors/hevc_descriptors.h"

namespace bitstream {

// The tag comes from `DescriptorOf`, and `length` is stored as given, not worked out from the
// fields. Nothing is masked here, so the caller keeps each value within its width in `Syntax`,
// such as 0 to 7 for `temporal_id_min`.
HevcVideoDescriptor::HevcVideoDescriptor(uint8_t length, uint8_t profile_space, uint8_t tier_flag, uint8_t profile_idc,
                                         uint32_t profile_compatibility_indication, uint8_t progressive_source_flag,
                                         uint8_t interlaced_source_flag, uint8_t non_packed_constraint_flag,
                                         uint8_t frame_only_constraint_flag, uint64_t copied_44bits, uint8_t level_idc,
                                         uint8_t temporal_layer_subset_flag, uint8_t HEVC_still_present_flag,
                                         uint8_t HEVC_24hr_picture_present_flag,
                                         uint8_t sub_pic_hrd_params_not_present_flag, uint8_t HDR_WCG_idc,
                                         uint8_t temporal_id_min, uint8_t temporal_id_max)
    : DescriptorOf(length),
      profile_space(profile_space),
      tier_flag(tier_flag),
      profile_idc(profile_idc),
      profile_compatibility_indication(profile_compatibility_indication),
      progressive_source_flag(progressive_source_flag),
      interlaced_source_flag(interlaced_source_flag),
      non_packed_constraint_flag(non_packed_constraint_flag),
      frame_only_constraint_flag(frame_only_constraint_flag),
      copied_44bits(copied_44bits),
      level_idc(level_idc),
      temporal_layer_subset_flag(temporal_layer_subset_flag),
      HEVC_still_present_flag(HEVC_still_present_flag),
      HEVC_24hr_picture_present_flag(HEVC_24hr_picture_present_flag),
      sub_pic_hrd_params_not_present_flag(sub_pic_hrd_params_not_present_flag),
      HDR_WCG_idc(HDR_WCG_idc),
      temporal_id_min(temporal_id_min),
      temporal_id_max(temporal_id_max) {}

// The fixed part is 104 bits, or 13 bytes; the two temporal ids with their reserved bits make it
// 15.
void HevcVideoDescriptor::Syntax(Pass& s) {
  s.Bits(2, FIELD(profile_space));
  s.Bits(1, FIELD(tier_flag));
  s.Bits(5, FIELD(profile_idc));
  s.Bits(32, FIELD(profile_compatibility_indication));
  s.Bits(1, FIELD(progressive_source_flag));
  s.Bits(1, FIELD(interlaced_source_flag));
  s.Bits(1, FIELD(non_packed_constraint_flag));
  s.Bits(1, FIELD(frame_only_constraint_flag));
  // Together with the four flags before it this fills 48 bits, so `level_idc` starts on a byte
  // boundary.
  s.Bits(44, FIELD(copied_44bits));
  s.Bits(8, FIELD(level_idc));
  s.Bits(1, FIELD(temporal_layer_subset_flag));
  s.Bits(1, FIELD(HEVC_still_present_flag));
  s.Bits(1, FIELD(HEVC_24hr_picture_present_flag));
  s.Bits(1, FIELD(sub_pic_hrd_params_not_present_flag));
  s.Reserved(2);
  s.Bits(2, FIELD(HDR_WCG_idc));
  // The early return leaves both temporal ids as they were, so a new object keeps zeros in them.
  if (temporal_layer_subset_flag != 1) return;
  s.Bits(3, FIELD(temporal_id_min));
  s.Reserved(5);
  s.Bits(3, FIELD(temporal_id_max));
  s.Reserved(5);
}

// One byte of flags and index, then the inherited time base if the last bit of that byte is set.
void HevcTimingAndHrdDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(hrd_management_valid_flag));
  s.Bits(1, FIELD(target_schedule_idx_not_present_flag));
  s.Bits(5, FIELD(target_schedule_idx));
  s.Bits(1, FIELD(picture_and_timing_info_present_flag));
  if (picture_and_timing_info_present_flag == 1) TimeBaseSyntax(s);
}

// Each entry of the two lists takes one byte. With 2 references, 1 `esInOp` entry, no frame rate
// and both bit rates the size is 1 + 1 + 2 + 1 + 1 + 1 + 3 + 3 = 13 bytes.
void HevcOperationPointDescriptor::OperationPoint::Syntax(Pass& s) {
  s.Bits(8, FIELD(target_ols));
  // `Count` is evaluated as an argument, so the count field is visited before the first element,
  // as the layout needs.
  s.List(FIELD(es), s.Count(8, FIELD(ES_count), es), {.flat = true}, [&](EsReference& e) {
    s.Reserved(1);
    s.Bits(1, FIELD(e.prepend_dependencies));
    s.Bits(6, FIELD(e.ES_reference));
  });
  s.Reserved(2);
  s.List(FIELD(esInOp), s.Count(6, FIELD(numEsInOp), esInOp), {.flat = true}, [&](EsInOp& e) {
    s.Bits(1, FIELD(e.necessary_layer_flag));
    s.Bits(1, FIELD(e.output_layer_flag));
    s.Bits(6, FIELD(e.ptl_ref_idx));
  });
  s.Reserved(1);
  s.Bits(1, FIELD(avg_bit_rate_info_flag));
  s.Bits(1, FIELD(max_bit_rate_info_flag));
  s.Bits(2, FIELD(constant_frame_rate_info_idc));
  s.Bits(3, FIELD(applicable_temporal_id));
  // A two-bit code, not a flag: 1, 2 and 3 alike bring the two bytes of the frame rate.
  if (constant_frame_rate_info_idc) {
    s.Reserved(4);
    s.Bits(12, FIELD(frame_rate_indicator));
  }
  if (avg_bit_rate_info_flag == 1) s.Bits(24, FIELD(avg_bit_rate));
  if (max_bit_rate_info_flag == 1) s.Bits(24, FIELD(max_bit_rate));
}

void HevcOperationPointDescriptor::Syntax(Pass& s) {
  constexpr size_t kProfileTierLevelBytes = 12;
  // The byte vector decides the count, which must be set before `num_ptl` is visited below: 36
  // bytes give 3. Keep the vector a multiple of 12 bytes and at most 63 blocks, the limit of six
  // bits.
  if (s.measuring()) num_ptl = static_cast<uint8_t>(profile_tier_level_info.size() / kProfileTierLevelBytes);
  s.Reserved(2);
  s.Bits(6, FIELD(num_ptl));
  s.Bytes(FIELD(profile_tier_level_info), num_ptl * kProfileTierLevelBytes);
  // With no callback given, the elements are laid out by `OperationPoint::Syntax`.
  s.List(FIELD(operation_points), s.Count(8, FIELD(operation_points_count), operation_points), {.flat = true});
}

// Six fixed bytes, then one byte per embedded layer, so three layers make nine.
void HevcHierarchyExtensionDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(extension_dimension_bits));
  s.Bits(6, FIELD(hierarchy_layer_index));
  s.Bits(3, FIELD(temporal_id));
  s.Bits(6, FIELD(nuh_layer_id));
  s.Bits(1, FIELD(tref_present_flag));
  s.Reserved(2);
  // The extent is kept because `hierarchy_channel` lies between the count and the list it sizes.
  const Extent layers = s.Count(6, FIELD(num_embedded_layers), hierarchy_ext_embedded_layer_index);
  s.Reserved(2);
  s.Bits(6, FIELD(hierarchy_channel));
  s.List(FIELD(hierarchy_ext_embedded_layer_index), layers, {.flat = true}, [&](uint8_t& index) {
    s.Reserved(2);
    s.Bits(6, "hierarchy_ext_embedded_layer_index[i]", index);
  });
}

// After the first byte comes one of three endings: nothing when there is no tail, a list of
// substreams when `reference_flag` is not 1, or a single byte of preamble flag and pattern. With
// `descriptor_length` 5 and `reference_flag` 0, the extension tag and the first byte take two,
// which leaves three list entries.
void HevcTileSubstreamDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(reference_flag));
  s.Bits(7, FIELD(substream_id));
  if (HasTail() && reference_flag != 1) return AdditionalSubstreams(s);
  // The list is absent in this case, so entries left from earlier use of the object are dropped.
  if (s.filling() || s.measuring()) {
    flag.clear();
    additional_substream_id.clear();
  }
  // A tail at this point implies `reference_flag` 1, as the other case has returned.
  if (!HasTail()) return;
  s.Bits(1, FIELD(preamble_flag));
  s.Bits(7, FIELD(pattern_reference));
}

// JSON holds the flags and the ids as two arrays, while the binary form interleaves them, one bit
// and seven bits to a byte. The id vector sets the number of entries.
void HevcTileSubstreamDescriptor::AdditionalSubstreams(Pass& s) {
  if (s.json()) {
    s.Values(1, FIELD(flag), kToEnd);
    s.Values(7, FIELD(additional_substream_id), kToEnd);
  } else if (s.reading()) {
    // An entry is exactly one byte, so the bytes left are the number of entries.
    additional_substream_id.resize(s.BytesLeft());
  }
  // Pads with zeros or cuts, so the vectors stay parallel. It stands before the JSON return
  // because the two arrays there may differ in length: three ids with one flag gain two zero
  // flags.
  if (s.filling()) flag.resize(additional_substream_id.size());
  if (s.json()) return;
  for (size_t i = 0; i < additional_substream_id.size(); ++i) {
    // Stands in for a flag that the vector lacks, so a short `flag` counts as zeros and is not
    // indexed past its end.
    uint8_t missing = 0;
    s.Bits(1, "iter", i < flag.size() ? flag[i] : missing);
    s.Bits(7, "a", additional_substream_id[i]);
  }
}

// Compares just the fields that the length and `reference_flag` put in the body. Two descriptors
// of length 2 that differ in `pattern_reference` are equal. The base comparison comes first and
// covers `descriptor_length`, so `HasTail` has the same answer for both sides afterwards.
bool HevcTileSubstreamDescriptor::operator==(const HevcTileSubstreamDescriptor& other) const {
  if (!DescriptorOf::operator==(other)) return false;
  if (reference_flag != other.reference_flag || substream_id != other.substream_id) return false;
  if (!HasTail()) return true;
  if (reference_flag == 1) return preamble_flag == other.preamble_flag && pattern_reference == other.pattern_reference;
  return flag == other.flag && additional_substream_id == other.additional_substream_id;
}

// Four fixed bytes, then layouts to the end of the region with no count. `substream_marking_flag`
// has to be visited before them, since it decides the shape of each.
void HevcSubregionDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(substream_marking_flag));
  s.Bits(7, FIELD(substream_ifs_per_line));
  s.Bits(8, FIELD(total_substream_ids));
  s.Bits(8, FIELD(level_full_panorama));
  s.List(FIELD(substreams), kToEnd, [&](SubregionLayout& layout) { LayoutSyntax(s, layout); });
}

// With the marking flag set, `substream_count_minus_1` 3 and two patterns, a layout takes 8 bytes
// plus 2 * 4 offsets, 16 in all.
void HevcSubregionDescriptor::LayoutSyntax(Pass& s, SubregionLayout& l) const {
  if (substream_marking_flag == 1) {
    s.Reserved(1);
    s.Bits(7, FIELD(l.preamble_substream_id));
  }
  // Measure then fails on any pattern of another size, and on an empty one.
  if (s.measuring() && !l.substream_offset.empty()) {
    // Four offsets give 3. An empty first pattern wraps to 255, which asks for 256 offsets and so
    // cannot match it.
    l.substream_count_minus_1 = static_cast<uint8_t>(l.substream_offset.front().size() - 1);
  }
  s.Bits(8, FIELD(l.substream_count_minus_1));
  s.Bits(8, FIELD(l.level));
  s.Bits(16, FIELD(l.picture_size_hor));
  s.Bits(16, FIELD(l.picture_size_vert));
  s.Reserved(1);
  // The stored value plus one, so 0 to 255 stands for 1 to 256 offsets in each pattern.
  const Extent offsets(IntegerRef(l.substream_count_minus_1), 1);
  s.List(FIELD(l.substream_offset), s.Count(7, FIELD(l.pattern_count), l.substream_offset), {.flat = true},
         [&](std::vector<uint8_t>& pattern) { s.Bytes("so", pattern, offsets); });
}

}  // namespace bitstream
