// The descriptor that marks the start or end of a programme, chapter or advertising opportunity (SCTE 35, 10.3.3).
// Twin of spl/ts/splice_descriptors.h: that one reads what rewriting a section needs, this one the whole syntax to
// print and write.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct SegmentationComponent {
  uint8_t component_tag{};
  uint64_t pts_offset{};  ///< 90 kHz.
  bool operator==(const SegmentationComponent&) const = default;
};

struct SegmentationDescriptor : DescriptorOf<SegmentationDescriptor, TAG_Segmentation_descriptor, SpliceDescriptor> {
  uint32_t segmentation_event_id{};
  uint8_t segmentation_event_cancel_indicator{};
  uint8_t program_segmentation_flag{};
  uint8_t segmentation_duration_flag{};
  uint8_t delivey_not_restricted_flag{};  ///< Spelt as the JSON key is.
  uint8_t web_delivery_allowed_flag{};
  uint8_t no_regional_blackout_flag{};
  uint8_t archive_allowed_flag{};
  uint8_t device_restrictions{};
  uint8_t component_count{};
  std::vector<SegmentationComponent> components;
  uint64_t segmentation_duration{};  ///< 90 kHz.
  uint8_t segmentation_upid_type{};
  uint8_t segmentation_upid_length{};
  std::vector<uint8_t> segmentation_upid;
  uint8_t segmentation_type_id{};
  uint8_t segment_num{};
  uint8_t segments_expected{};
  bool has_sub_segments = true;  ///< False if a type that can have the next two fields leaves them out.
  uint8_t sub_segment_num{};
  uint8_t sub_segments_expected{};

  void Syntax(Pass& s) override;
  /// Leaves out the rest of a cancelled event, and the restrictions of an unrestricted one.
  bool operator==(const SegmentationDescriptor& other) const;

 private:
  void Restrictions(Pass& s);
  void Components(Pass& s);
  void Upid(Pass& s);
};

}  // namespace bitstream
