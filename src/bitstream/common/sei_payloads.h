// The SEI payloads that AVC and HEVC have in common (H.264 D.1, H.265 D.2).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/common/codec_pass.h"

namespace bitstream {

struct sei_user_data_unregistered {
  std::array<uint8_t, 16> uuid_iso_iec_11578{};
  std::vector<uint8_t> user_data_payload_byte;

  /// The payload's size less the 16 bytes of the UUID.
  int32_t user_data_payload_size() const { return static_cast<int32_t>(user_data_payload_byte.size()); }
};

struct sei_mastering_display_colour_volume {
  std::array<uint16_t, 3> display_primaries_x{};
  std::array<uint16_t, 3> display_primaries_y{};
  uint16_t white_point_x{};
  uint16_t white_point_y{};
  uint32_t max_display_mastering_luminance{};
  uint32_t min_display_mastering_luminance{};
};

struct sei_content_light_level_info {
  uint16_t max_content_light_level{};
  uint16_t max_pic_average_light_level{};
};

/// Only a read uses `payloadSize`.
void user_data_unregistered_OP(CodecPass& s, sei_user_data_unregistered* data, uint32_t payloadSize);
void mastering_display_colour_volume_OP(CodecPass& s, sei_mastering_display_colour_volume* volume);
void content_light_level_info_OP(CodecPass& s, sei_content_light_level_info* info);

}  // namespace bitstream
