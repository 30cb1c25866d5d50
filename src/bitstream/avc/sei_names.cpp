/*
 * Maps a payloadType to a name by indexing directly into a constant table of string literals, so
 * it keeps no state and the caller never frees what it gets.
 */
#include "bitstream/avc/sei.h"

namespace bitstream {

const char* avc_sei_payload_type_name(uint32_t payloadType) {
  // The position in the table is the payloadType, so the names must stay in numeric order without
  // gaps: recovery_point sits at index 6, the value of kAvcSeiRecoveryPoint.
  static constexpr const char* kNames[] = {
      "buffering_period",
      "pic_timing",
      "pan_scan_rect",
      "filler_payload",
      "user_data_registered_itu_t_t35",
      "user_data_unregistered",
      "recovery_point",
      "dec_ref_pic_marking_repetition",
      "spare_pic",
      "scene_info",
      "sub_seq_info",
      "sub_seq_layer_characteristics",
      "sub_seq_characteristics",
      "full_frame_freeze",
      "full_frame_freeze_release",
      "full_frame_snapshot",
      "progressive_refinement_segment_start",
      "progressive_refinement_segment_end",
      "motion_constrained_slice_group_set",
      "film_grain_characteristics",
      "deblocking_filter_display_preference",
      "stereo_video_info",
      "post_filter_hint",
      "tone_mapping_info",
      "scalability_info",
      "sub_pic_scalable_layer",
      "non_required_layer_rep",
      "priority_layer_info",
      "layers_not_present",
      "layer_dependency_change",
      "scalable_nesting",
      "base_layer_temporal_hrd",
      "quality_layer_integrity_check",
      "redundant_pic_property",
      "tl0_dep_rep_index",
      "tl_switching_point",
      "parallel_decoding_info",
      "mvc_scalable_nesting",
      "view_scalability_info",
      "multiview_scene_info",
      "multiview_acquisition_info",
      "non_required_view_component",
      "view_dependency_change",
      "operation_points_not_present",
      "base_view_temporal_hrd",
      "frame_packing_arrangement",
  };
  // The table ends at index 45, so a larger type such as 137 gets the fallback. The result is
  // never null, and the comparison needs no lower bound because the type is unsigned.
  return payloadType < std::size(kNames) ? kNames[payloadType] : "unknown_sei_message";
}

}  // namespace bitstream
