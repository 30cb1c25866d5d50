// The descriptor of JPEG 2000 video.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/descriptors/mastering_display.h"

namespace bitstream {

// The mastering display fields come from a second base, shared with JPEG XS. Plain and extended
// forms use the same object, and members that the current form leaves out are not visited, yet
// still count in the defaulted comparison.
struct J2kVideoDescriptor : DescriptorOf<J2kVideoDescriptor, TAG_J2K_video_descriptor>, MasteringDisplayFields {
  uint8_t extended_capability_flag{};
  uint16_t profile_and_level{};
  uint32_t horizontal_size{};
  uint32_t vertical_size{};
  uint32_t max_bit_rate{};
  uint32_t max_buffer_size{};
  uint16_t DEN_frame_rate{};
  uint16_t NUM_frame_rate{};
  // This, `block_flag` and `mdm_flag` share a byte that holds `color_specification` in the plain
  // form.
  uint8_t stripe_flag{};
  uint8_t block_flag{};
  uint8_t mdm_flag{};
  uint8_t color_specification{};
  uint8_t still_mode{};
  uint8_t interlaced_video{};
  uint8_t colour_primaries{};
  uint8_t transfer_characteristics{};
  uint8_t matrix_coefficients{};
  uint8_t video_full_range_flag{};
  uint8_t strp_max_idx{};
  uint16_t strp_height{};
  uint32_t full_horizontal_size{};
  uint32_t full_vertical_size{};
  uint16_t blk_width{};
  uint16_t blk_height{};
  uint8_t max_blk_idx_h{};
  uint8_t max_blk_idx_v{};
  uint8_t blk_idx_h{};
  uint8_t blk_idx_v{};
  // Whatever the region has left after the last field; it has no length of its own.
  std::vector<uint8_t> private_data_byte;

  void Syntax(Pass& s) override;
  bool operator==(const J2kVideoDescriptor&) const = default;

 private:
  // Call it only after the three flags have been visited, since they select its parts.
  void ExtendedSyntax(Pass& s);
};

}  // namespace bitstream
