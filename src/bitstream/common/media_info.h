// The format of one audio or video stream, whatever its codec, and its one-line text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bitstream/common/media_format.h"

namespace bitstream {

enum ChannelPosition : int32_t {
  E_CHANNEL_NONE,
  E_CHANNEL_FRONT_LEFT,
  E_CHANNEL_FRONT_RIGHT,
  E_CHANNEL_FRONT_CENTER,
  E_CHANNEL_LFE1,
  E_CHANNEL_REAR_LEFT,
  E_CHANNEL_REAR_RIGHT,
  E_CHANNEL_FRONT_LEFT_OF_CENTER,
  E_CHANNEL_FRONT_RIGHT_OF_CENTER,
  E_CHANNEL_BACK_CENTER,
  E_CHANNEL_LFE2,
  E_CHANNEL_SIDE_LEFT,
  E_CHANNEL_SIDE_RIGHT,
  E_CHANNEL_TOP_FRONT_LEFT,
  E_CHANNEL_TOP_FRONT_RIGHT,
  E_CHANNEL_TOP_FRONT_CENTER,
  E_CHANNEL_TOP_CENTER,
  E_CHANNEL_TOP_REAR_LEFT,
  E_CHANNEL_TOP_REAR_RIGHT,
  E_CHANNEL_TOP_SIDE_LEFT,
  E_CHANNEL_TOP_SIDE_RIGHT,
  E_CHANNEL_TOP_REAR_CENTER,
  E_CHANNEL_BOTTOM_FRONT_CENTER,
  E_CHANNEL_BOTTOM_FRONT_LEFT,
  E_CHANNEL_BOTTOM_FRONT_RIGHT,
  E_CHANNEL_WIDE_LEFT,
  E_CHANNEL_WIDE_RIGHT,
  E_CHANNEL_SURROUND_LEFT,
  E_CHANNEL_SURROUND_RIGHT,
};

struct AudioInfo {
  int32_t sample_rate = 0;
  MediaFormat sample_format = 0;
  int32_t channel_count = 0;
  std::array<ChannelPosition, 255> channel_position{};

  /// The positions of the channels, as far as the record has room for them.
  std::span<const ChannelPosition> Positions() const;
  bool operator==(const AudioInfo&) const = default;
};

enum VideoFormat : int32_t {
  E_VIDEO_FORMAT_UNSPECIFIED,
  E_VIDEO_FORMAT_PAL,
  E_VIDEO_FORMAT_NTSC,
  E_VIDEO_FORMAT_SECAM,
  E_VIDEO_FORMAT_MAC,
  E_VIDEO_FORMAT_COMPONENT,
};

enum MatrixCoeffs : int32_t {
  E_MATRIX_COEFFS_UNKNOWN = 0,
  E_MATRIX_COEFFS_BT_709 = 1,
  E_MATRIX_COEFFS_IDENTITY = 2,
  E_MATRIX_COEFFS_FCC = 4,
  E_MATRIX_COEFFS_BT_470_B_G = 5,
  E_MATRIX_COEFFS_BT_601_525 = 6,
  E_MATRIX_COEFFS_ST_240M = 7,
  E_MATRIX_COEFFS_YCgCo = 8,
  E_MATRIX_COEFFS_BT_2020_NC = 9,
  E_MATRIX_COEFFS_BT_2020_C = 10,
  E_MATRIX_COEFFS_ST_2085 = 11,
  E_MATRIX_COEFFS_NC = 12,
  E_MATRIX_COEFFS_C = 13,
  E_MATRIX_COEFFS_BT_2100 = 14,
};

/// Bits: 1 progressive, 2 interlaced, 4 top and 8 bottom field first, 16 frame and 32 field picture, 64 top and 128
/// bottom field.
enum PicStruct : int32_t {
  E_PIC_STRUCT_UNKNOWN = 0,
  E_PIC_STRUCT_PROGRESSIVE = 1,
  E_PIC_STRUCT_INTERLACED = 2,
  E_PIC_STRUCT_INTERLACED_TFF = 6,
  E_PIC_STRUCT_INTERLACED_BFF = 10,
  E_PIC_STRUCT_INTERLACED_FRAME = 18,
  E_PIC_STRUCT_FRAME_TFF = 22,
  E_PIC_STRUCT_FRAME_BFF = 26,
  E_PIC_STRUCT_INTERLACED_FIELD = 34,
  E_PIC_STRUCT_FIELD_TFF = 38,
  E_PIC_STRUCT_FIELD_BFF = 42,
  E_PIC_STRUCT_FIELD_TOP = 98,
  E_PIC_STRUCT_FIELD_TOP_TFF = 102,
  E_PIC_STRUCT_FIELD_TOP_BFF = 106,
  E_PIC_STRUCT_FIELD_BOT = 162,
  E_PIC_STRUCT_FIELD_BOT_TFF = 166,
  E_PIC_STRUCT_FIELD_BOT_BFF = 170,
};

/// Throughout, 0 stands for a value that is not given; the colour codes are those of ITU-T H.273 with its
/// "unspecified" moved there.
struct VideoInfo {
  struct Fraction {
    int32_t num = 0;
    int32_t den = 0;
    bool operator==(const Fraction&) const = default;
  };

  int32_t width = 0;
  int32_t height = 0;
  int32_t luma_depth = 0;
  int32_t chroma_depth = 0;
  int32_t chroma_format = 0;  ///< A chroma_format_idc.
  int32_t color_format = 0;   ///< 1 for RGB.
  MediaFormat pixel_format = 0;
  VideoFormat video_format = E_VIDEO_FORMAT_UNSPECIFIED;
  int32_t full_range = 0;
  int32_t colour_primaries = 0;
  int32_t transfer_characteristics = 0;
  MatrixCoeffs matrix_coeffs = E_MATRIX_COEFFS_UNKNOWN;
  Fraction framerate;
  Fraction aspect;  ///< Of the display.
  PicStruct pic_struct = E_PIC_STRUCT_UNKNOWN;

  // As in the mastering display and content light level SEI messages.
  std::array<int32_t, 3> display_primaries_x{};
  std::array<int32_t, 3> display_primaries_y{};
  int32_t white_point_x = 0;
  int32_t white_point_y = 0;
  int32_t max_display_mastering_luminance = 0;
  int32_t min_display_mastering_luminance = 0;
  int32_t max_content_light_level = 0;
  int32_t max_pic_average_light_level = 0;

  /// Sets the five fields of the video signal type from the codes that a stream carries.
  void SetSignalType(uint32_t coded_format, bool is_full_range, uint32_t primaries, uint32_t transfer, uint32_t matrix);
  bool operator==(const VideoInfo&) const = default;
};

/// The enumerator's name without its prefix; empty for any other value.
const char* ChannelPositionName(ChannelPosition position);
const char* PicStructName(PicStruct pic_struct);

/// "AAC_ADTS 48000 Hz 2 Channels FrontLeft-FrontRight". Both cut and count as snprintf does.
int FormatAudioInfo(char* buffer, size_t size, const AudioInfo& info);
/// "YUV420_8 1920x1080/25p SAR 1:1 DAR 16:9".
int FormatVideoInfo(char* buffer, size_t size, const VideoInfo& info);

}  // namespace bitstream
