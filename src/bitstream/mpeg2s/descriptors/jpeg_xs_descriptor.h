// The descriptor of a JPEG XS video elementary stream (ISO/IEC 13818-1, JXS_video_descriptor).
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/descriptors/mastering_display.h"

namespace bitstream {

// An extension descriptor, so `DescriptorOf` takes its tag as the extension tag and
// `descriptor_tag` holds the outer one. The second base adds the mastering display members; the
// defaulted comparison covers them even while `mdm_flag` is 0.
struct JxsVideoDescriptor : DescriptorOf<JxsVideoDescriptor, TAG_JXS_video_descriptor, ExtensionDescriptor>,
                            MasteringDisplayFields {
  uint8_t descriptor_version{};
  uint16_t horizontal_size{};
  uint16_t vertical_size{};
  uint32_t brat{};
  uint32_t frat{};
  uint16_t schar{};
  uint16_t Ppih{};
  uint16_t Plev{};
  uint32_t max_buffer_size{};
  uint8_t buffer_model_type{};
  uint8_t colour_primaries{};
  uint8_t transfer_characteristics{};
  uint8_t matrix_coefficients{};
  uint8_t video_full_range_flag{};
  uint8_t still_mode{};
  // Must be 1 for the inherited mastering fields to be part of the body; setting those fields does
  // not set it.
  uint8_t mdm_flag{};
  // Takes the bytes after the last field, so it may be empty.
  std::vector<uint8_t> private_data_byte;

  // Leaves the fields and the length at zero; the tags are still set by the bases.
  JxsVideoDescriptor() = default;
  // Takes the mastering values even when `mdm_flag` is 0; they are then stored but not laid out.
  JxsVideoDescriptor(uint8_t length, uint8_t descriptor_version, uint16_t horizontal_size, uint16_t vertical_size,
                     uint32_t brat, uint32_t frat, uint16_t schar, uint16_t Ppih, uint16_t Plev,
                     uint32_t max_buffer_size, uint8_t buffer_model_type, uint8_t colour_primaries,
                     uint8_t transfer_characteristics, uint8_t matrix_coefficients, uint8_t video_full_range_flag,
                     uint8_t still_mode, uint8_t mdm_flag, uint16_t X_c0, uint16_t Y_c0, uint16_t X_c1, uint16_t Y_c1,
                     uint16_t X_c2, uint16_t Y_c2, uint16_t X_wp, uint16_t Y_wp, uint32_t L_max, uint32_t L_min,
                     uint16_t MaxCLL, uint16_t MaxFALL, std::vector<uint8_t> private_data_byte);
  void Syntax(Pass& s) override;
  bool operator==(const JxsVideoDescriptor&) const = default;
};

}  // namespace bitstream
