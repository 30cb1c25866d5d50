// Descriptors for H.264 video, its scalable and multiview extensions, and auxiliary video.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

// The profile, level and constraint flags of an H.264 stream, in a body of four bytes. Members
// hold unpacked values, so a flag that is one bit on the wire has a byte here; the widths are in
// Syntax.
struct AvcVideoDescriptor : DescriptorOf<AvcVideoDescriptor, TAG_AVC_video_descriptor> {
  uint8_t profile_idc{};
  uint8_t constraint_set0_flag{};
  uint8_t constraint_set1_flag{};
  uint8_t constraint_set2_flag{};
  uint8_t constraint_set3_flag{};
  uint8_t constraint_set4_flag{};
  uint8_t constraint_set5_flag{};
  uint8_t AVC_compatible_flags{};
  uint8_t level_idc{};
  uint8_t AVC_still_present{};
  uint8_t AVC_24_hour_picture_flag{};
  uint8_t Frame_Packing_SEI_not_present_flag{};

  AvcVideoDescriptor() = default;
  AvcVideoDescriptor(uint8_t length, uint8_t profile_idc, uint8_t constraint_set0_flag, uint8_t constraint_set1_flag,
                     uint8_t constraint_set2_flag, uint8_t constraint_set3_flag, uint8_t constraint_set4_flag,
                     uint8_t constraint_set5_flag, uint8_t AVC_compatible_flags, uint8_t level_idc,
                     uint8_t AVC_still_present, uint8_t AVC_24_hour_picture_flag,
                     uint8_t Frame_Packing_SEI_not_present_flag);
  void Syntax(Pass& s) override;
  bool operator==(const AvcVideoDescriptor&) const = default;
};

/// The time base that the AVC and HEVC timing descriptors share: 90 kHz, or 27 MHz times N / K.
struct PictureTimeBase {
  // 1 selects 90 kHz and leaves N and K off the wire; 0 selects the 27 MHz form, which needs both.
  uint8_t flag_90kHz{};
  // With N = 1 and K = 300 the time base is 27 MHz / 300 = 90 kHz, the same as with the flag set.
  uint32_t N{};
  uint32_t K{};
  // Counted in units of the time base: 1800 at 90 kHz is 20 ms.
  uint32_t num_units_in_tick{};

  // Handles only these four fields. A descriptor that inherits them calls it from its own Syntax,
  // at the place where the time base belongs.
  void TimeBaseSyntax(Pass& s);
  // Compares N and K even while flag_90kHz keeps them off the wire.
  bool operator==(const PictureTimeBase&) const = default;
};

// Timing and HRD flags around an optional time base, whose fields are inherited and so are direct
// members here.
struct AvcTimingAndHrdDescriptor : DescriptorOf<AvcTimingAndHrdDescriptor, TAG_AVC_timing_and_HRD_descriptor>,
                                   PictureTimeBase {
  uint8_t hrd_management_valid_flag{};
  // While this is 0 the inherited time base is not part of the body, whatever its members hold.
  uint8_t picture_and_timing_info_present{};
  uint8_t fixed_frame_rate_flag{};
  uint8_t temporal_poc_flag{};
  uint8_t picture_to_display_conversion_flag{};

  AvcTimingAndHrdDescriptor() = default;
  AvcTimingAndHrdDescriptor(uint8_t length, uint8_t hrd_management_valid_flag, uint8_t picture_and_timing_info_present,
                            uint8_t fixed_frame_rate_flag, uint8_t temporal_poc_flag,
                            uint8_t picture_to_display_conversion_flag);
  void Syntax(Pass& s) override;
  bool operator==(const AvcTimingAndHrdDescriptor&) const = default;
};

// One type byte followed by a payload that this code does not interpret.
struct AuxiliaryVideoStreamDescriptor
    : DescriptorOf<AuxiliaryVideoStreamDescriptor, TAG_auxiliary_video_stream_descriptor> {
  uint8_t aux_video_codedstreamtype{};
  // All bytes after the type, so descriptor_length is one more than its size.
  std::vector<uint8_t> si_rbsp;

  void Syntax(Pass& s) override;
  bool operator==(const AuxiliaryVideoStreamDescriptor&) const = default;
};

// The size, rates and layer range of a scalable (SVC) stream. The layer numbers are narrower on
// the wire than here: dependency_id and the temporal ids go up to 7, the quality ids up to 15.
struct SvcExtensionDescriptor : DescriptorOf<SvcExtensionDescriptor, TAG_SVC_extension_descriptor> {
  uint16_t width{};
  uint16_t height{};
  uint16_t frame_rate{};
  uint16_t average_bitrate{};
  uint16_t maximum_bitrate{};
  uint8_t dependency_id{};
  uint8_t quality_id_start{};
  uint8_t quality_id_end{};
  uint8_t temporal_id_start{};
  uint8_t temporal_id_end{};
  uint8_t no_sei_nal_unit_present{};

  void Syntax(Pass& s) override;
  bool operator==(const SvcExtensionDescriptor&) const = default;
};

// The rates and view range of a multiview (MVC) stream. Its average_bit_rate is spelled unlike the
// average_bitrate of the SVC descriptor, which matters to code that handles both.
struct MvcExtensionDescriptor : DescriptorOf<MvcExtensionDescriptor, TAG_MVC_extension_descriptor> {
  uint16_t average_bit_rate{};
  uint16_t maximum_bitrate{};
  uint8_t view_association_not_present{};
  uint8_t base_view_is_left_eyeview{};
  // Ten bits on the wire, 0 to 1023, so a byte would not hold it.
  uint16_t view_order_index_min{};
  uint16_t view_order_index_max{};
  uint8_t temporal_id_start{};
  uint8_t temporal_id_end{};
  uint8_t no_sei_nal_unit_present{};
  uint8_t no_prefix_nal_unit_present{};

  void Syntax(Pass& s) override;
  bool operator==(const MvcExtensionDescriptor&) const = default;
};

// The operation points of a multiview stream, grouped by level: the descriptor owns levels, a
// level owns operation points, and those own their references.
struct MvcOperationPointDescriptor : DescriptorOf<MvcOperationPointDescriptor, TAG_MVC_operation_point_descriptor> {
  struct OperationPoint {
    uint8_t applicable_temporal_id{};
    uint8_t num_target_output_views{};
    uint8_t ES_count{};
    // One reference per byte, but only six bits go on the wire, so values run from 0 to 63.
    std::vector<uint8_t> ES_reference;
    void Syntax(Pass& s);
    bool operator==(const OperationPoint&) const = default;
  };

  // Has no Syntax of its own: the lambda in the descriptor's Syntax lays it out, so a new field
  // must be added there too.
  struct Level {
    uint8_t level_idc{};
    uint8_t operation_points_count{};
    std::vector<OperationPoint> operation_points;
    bool operator==(const Level&) const = default;
  };

  // The members from here to AVC_compatible_flags must keep the names they have in
  // AvcVideoDescriptor, as ProfileSyntax finds them by name in both.
  uint8_t profile_idc{};
  uint8_t constraint_set0_flag{};
  uint8_t constraint_set1_flag{};
  uint8_t constraint_set2_flag{};
  uint8_t constraint_set3_flag{};
  uint8_t constraint_set4_flag{};
  uint8_t constraint_set5_flag{};
  uint8_t AVC_compatible_flags{};
  uint8_t level_count{};
  std::vector<Level> levels;

  void Syntax(Pass& s) override;
  bool operator==(const MvcOperationPointDescriptor&) const = default;
};

}  // namespace bitstream
