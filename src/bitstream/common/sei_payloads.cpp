/*
 * Each payload has one syntax function for all passes, so the order of its calls is the order of
 * the fields in the stream.
 */
#include "bitstream/common/sei_payloads.h"

namespace bitstream {

void user_data_unregistered_OP(CodecPass& s, sei_user_data_unregistered* data, uint32_t payloadSize) {
  // The UUID alone takes 16 bytes, and a smaller size would make the subtraction below wrap
  // around. A size of 20 leaves 4 bytes of user data.
  SYNTAX_REQUIRE(s, payloadSize, >=, 16);
  s.Bytes(data->uuid_iso_iec_11578);
  s.Bytes(payloadSize - data->uuid_iso_iec_11578.size(), data->user_data_payload_byte);
}

void mastering_display_colour_volume_OP(CodecPass& s, sei_mastering_display_colour_volume* volume) {
  // Coordinates are interleaved in the stream though stored in two arrays: x0, y0, x1, y1, x2, y2.
  for (size_t c = 0; c < volume->display_primaries_x.size(); ++c) {
    s.Bits(16, FIELD(volume->display_primaries_x[c]));
    s.Bits(16, FIELD(volume->display_primaries_y[c]));
  }
  s.Bits(16, FIELD(volume->white_point_x));
  s.Bits(16, FIELD(volume->white_point_y));
  s.Bits(32, FIELD(volume->max_display_mastering_luminance));
  s.Bits(32, FIELD(volume->min_display_mastering_luminance));
}

void content_light_level_info_OP(CodecPass& s, sei_content_light_level_info* info) {
  s.Bits(16, FIELD(info->max_content_light_level));
  s.Bits(16, FIELD(info->max_pic_average_light_level));
}

}  // namespace bitstream
