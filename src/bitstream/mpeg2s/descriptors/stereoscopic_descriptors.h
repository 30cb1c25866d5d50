// Descriptors for stereoscopic video services.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

// One byte on the wire. `arrangement_type` is coded only while the flag is set, but equality
// compares it either way.
struct Mpeg2StereoscopicVideoFormatDescriptor
    : DescriptorOf<Mpeg2StereoscopicVideoFormatDescriptor, TAG_MPEG2_stereoscopic_video_format_descriptor> {
  uint8_t stereo_video_arrangement_type_present{};
  uint8_t arrangement_type{};

  void Syntax(Pass& s) override;
  bool operator==(const Mpeg2StereoscopicVideoFormatDescriptor&) const = default;
};

struct StereoscopicProgramInfoDescriptor
    : DescriptorOf<StereoscopicProgramInfoDescriptor, TAG_Stereoscopic_program_info_descriptor> {
  uint8_t stereoscopic_service_type{};

  void Syntax(Pass& s) override;
  bool operator==(const StereoscopicProgramInfoDescriptor&) const = default;
};

// `base_video_flag` picks one of two layouts: when set, only `leftview_flag` follows; when clear,
// `usable_as_2D` and the two upsampling factors do. Fields of the layout not in use keep their
// values and still count in comparisons.
struct StereoscopicVideoInfoDescriptor
    : DescriptorOf<StereoscopicVideoInfoDescriptor, TAG_Stereoscopic_video_info_descriptor> {
  uint8_t base_video_flag{};
  uint8_t leftview_flag{};
  uint8_t usable_as_2D{};
  uint8_t horizontal_upsampling_factor{};
  uint8_t vertical_upsampling_factor{};

  void Syntax(Pass& s) override;
  bool operator==(const StereoscopicVideoInfoDescriptor&) const = default;
};

}  // namespace bitstream
