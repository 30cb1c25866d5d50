// The MPEG-2 video headers above the picture (H.262 6.2.2). `present` is kept by the entry points of headers.h.
// Twin of spl/ves/headers.h: that one reads what the demultiplexer needs, this one the whole syntax.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/mpeg2v/syntax.h"

namespace bitstream {

/// A matrix that is not loaded holds zeros, not the default.
struct sequence_header {
  // The low 12 bits of the width; the sequence extension has the two above them. The height is
  // split in the same way.
  uint16_t horizontal_size_value{};
  uint16_t vertical_size_value{};
  uint8_t aspect_ratio_information{};
  uint8_t frame_rate_code{};
  // The low 18 bits, in units of 400 bit/s: 37500 stands for 15 Mbit/s.
  uint32_t bit_rate_value{};
  // The low 10 bits, in units of 16384 bits: 112 stands for 1835008 bits.
  uint16_t vbv_buffer_size_value{};
  uint8_t constrained_parameters_flag{};
  uint8_t load_intra_quantiser_matrix{};
  Mpeg2Matrix intra_quantiser_matrix{};
  uint8_t load_non_intra_quantiser_matrix{};
  Mpeg2Matrix non_intra_quantiser_matrix{};
  uint8_t present{};
};

// These numbers are not the codes of the stream, where Main is 4 and Simple is 5, so a coded value
// needs mapping and not a cast.
enum Mpeg2Profile : uint32_t {
  MPEG2_PROFILE_UNKNOWN,
  MPEG2_PROFILE_SIMPLE,
  MPEG2_PROFILE_MAIN,
  MPEG2_PROFILE_SNR_SCALABLE,
  MPEG2_PROFILE_SPATIALLY_SCALABLE,
  MPEG2_PROFILE_HIGH,
  MPEG2_PROFILE_MULTI_VIEW,
  MPEG2_PROFILE_422,
};

// Also numbered apart from the stream, where Main is 8 and High is 4.
enum Mpeg2Level : uint32_t {
  MPEG2_LEVEL_UNKNOWN,
  MPEG2_LEVEL_LOW,
  MPEG2_LEVEL_MAIN,
  MPEG2_LEVEL_HIGH_1440,
  MPEG2_LEVEL_HIGH,
  MPEG2_LEVEL_HIGH_P,
};

struct sequence_extension {
  // Profile in bits 4 to 6 and level in the low four: 0x48 is Main profile at Main level.
  uint8_t profile_and_level_indication{};
  uint8_t progressive_sequence{};
  // 1 is 4:2:0, 2 is 4:2:2 and 3 is 4:4:4.
  uint8_t chroma_format{};
  uint8_t horizontal_size_extension{};
  uint8_t vertical_size_extension{};
  uint16_t bit_rate_extension{};
  uint8_t vbv_buffer_size_extension{};
  uint8_t low_delay{};
  uint8_t frame_rate_extension_n{};
  uint8_t frame_rate_extension_d{};
  uint32_t profile{};  ///< An `Mpeg2Profile`, set by `mpeg2_seq_ext_read`.
  uint32_t level{};    ///< An `Mpeg2Level`, likewise.
  uint8_t present{};
};

struct sequence_display_extension {
  uint8_t video_format{};
  uint8_t colour_description{};
  uint8_t colour_primaries{};
  uint8_t transfer_characteristics{};
  uint8_t matrix_coefficients{};
  // The area meant for display, which can differ from the coded frame size.
  uint16_t display_horizontal_size{};
  uint16_t display_vertical_size{};
  uint8_t present{};
};

/// H.262 Table 6-10.
enum Mpeg2ScalableMode : uint8_t {
  // Being 0, it equals a cleared `scalable_mode`, so the mode alone does not tell whether the
  // extension was there.
  MPEG2_SCALABLE_DATA_PARTITIONING,
  MPEG2_SCALABLE_SPATIAL,
  MPEG2_SCALABLE_SNR,
  MPEG2_SCALABLE_TEMPORAL,
};

// Has no `present` of its own; `mpeg2_headers` keeps that flag beside it. Fields of a mode that is
// not in use are not coded.
struct sequence_scalable_extension {
  uint8_t scalable_mode{};
  uint8_t layer_id{};

  // Spatial scalability.
  uint16_t lower_layer_prediction_horizontal_size{};
  uint16_t lower_layer_prediction_vertical_size{};
  // The factors form the ratio n / m by which the lower layer is upsampled for prediction.
  uint8_t horizontal_subsampling_factor_m{};
  uint8_t horizontal_subsampling_factor_n{};
  uint8_t vertical_subsampling_factor_m{};
  uint8_t vertical_subsampling_factor_n{};

  // Temporal scalability.
  uint8_t picture_mux_enable{};
  uint8_t mux_to_progressive_sequence{};
  uint8_t picture_mux_order{};
  uint8_t picture_mux_factor{};
};

struct group_of_pictures_header {
  struct TimeCode {
    uint8_t drop_frame_flag{};
    uint8_t time_code_hours{};
    uint8_t time_code_minutes{};
    uint8_t time_code_seconds{};
    uint8_t time_code_pictures{};
  };

  TimeCode time_code;
  uint8_t closed_gop{};
  // Set when those B pictures cannot be decoded correctly, because an edit removed the pictures
  // they refer to.
  uint8_t broken_link{};
  uint8_t present{};
};

/// Runs to the end of its unit.
struct user_data {
  std::vector<uint8_t> data;

  uint64_t length() const { return data.size(); }
};

// The `_OP` function describes the syntax once, and `CODEC_OPERATIONS` supplies the `_OP_READ`,
// `_OP_SIZE` and `_OP_WRITE` forms that headers.h gives public names.
void sequence_header_OP(CodecPass& s, sequence_header* h);
CODEC_OPERATIONS(sequence_header, kMpeg2Syntax);

void sequence_extension_OP(CodecPass& s, sequence_extension* h);
CODEC_OPERATIONS(sequence_extension, kMpeg2Syntax);

void sequence_display_extension_OP(CodecPass& s, sequence_display_extension* h);
CODEC_OPERATIONS(sequence_display_extension, kMpeg2Syntax);

void sequence_scalable_extension_OP(CodecPass& s, sequence_scalable_extension* h);
CODEC_OPERATIONS(sequence_scalable_extension, kMpeg2Syntax);

void group_of_pictures_header_OP(CodecPass& s, group_of_pictures_header* h);
CODEC_OPERATIONS(group_of_pictures_header, kMpeg2Syntax);

void user_data_OP(CodecPass& s, user_data* h);
CODEC_OPERATIONS(user_data, kMpeg2Syntax);

}  // namespace bitstream
