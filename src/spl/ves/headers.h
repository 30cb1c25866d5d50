// The headers of MPEG-1 and MPEG-2 video (ISO/IEC 11172-2, 13818-2) that a demultiplexer needs.
//
// Every Parse takes the bytes from the start code on. A header that the end of the data cuts short reads as zeros
// from there: a transport packet may end anywhere, and the leading fields are still wanted.
// Twins of bitstream/mpeg2v/sequence.h and picture.h, which have the whole syntax to print and write.
#pragma once

#include <cstdint>

#include "spl/frame/header.h"

namespace SPL_VES {

enum StartCode {
  kPictureStartCode = 0x00,
  kFirstSliceStartCode = 0x01,
  kLastSliceStartCode = 0xAF,
  kUserDataStartCode = 0xB2,
  kSequenceHeaderCode = 0xB3,
  kExtensionStartCode = 0xB5,
  kGroupStartCode = 0xB8,
};

/// The values of DirectShow's AM_MPEG2Profile.
enum class Profile : uint32_t { kUnknown, kSimple, kMain, kSnrScalable, kSpatiallyScalable, kHigh, k422 };

/// The values of DirectShow's AM_MPEG2Level.
enum class Level : uint32_t { kUnknown, kLow, kMain, kHigh1440, kHigh, k422Main };

enum class ChromaFormat : uint32_t { kUnknown, k420, k422, k444 };

enum class PictureType : uint32_t { kUnknown, kI, kP, kB, kD };

struct VESSeqExt : SPL::BaseHeaderSimple {
  /// Bytes, with the start code.
  static constexpr uint32_t kSize = 10;

  /// `strict` checks the marker bit.
  bool Parse(const uint8_t* data, uint32_t size, bool strict);

  Profile profile{};
  Level level{};
  ChromaFormat chroma{};
  uint8_t progressive_sequence{};
  uint8_t profile_and_level_indication{};
  uint8_t chroma_format{};
  uint8_t horizontal_size_extension{};
  uint8_t vertical_size_extension{};
  uint16_t bit_rate_extension{};
  uint8_t vbv_buffer_size_extension{};
  uint8_t marker_bit{};
  uint8_t low_delay{};
  uint8_t frame_rate_extension_n{};
  uint8_t frame_rate_extension_d{};
};

struct VESSeqHdr : SPL::BaseHeaderSimple {
  /// `strict` checks the marker bit and aspect_ratio_information.
  bool Parse(const uint8_t* data, uint32_t size, bool strict);

  /// Derives the sizes and rates anew, from the coded values and those of `extension`.
  void ApplyExtension(const VESSeqExt& extension);

  uint16_t horizontal_size{};
  uint16_t vertical_size{};
  uint8_t aspect_ratio_information{};
  uint8_t frame_rate_code{};
  uint32_t bit_rate_value{};
  uint16_t vbv_buffer_size_value{};
  uint8_t constrained_parameters_flag{};
  uint8_t marker_bit{};
  uint8_t load_intra_quantiser_matrix{};
  uint8_t load_non_intra_quantiser_matrix{};

  uint16_t display_width{};
  uint16_t display_height{};
  double frame_rate{};          ///< Frames per second.
  double pixel_aspect_ratio{};  ///< By the table of MPEG-1, also for MPEG-2.
  int64_t frame_duration{};     ///< 100 ns.
  uint32_t bit_rate{};          ///< Bit/s; saturates.
};

struct VESGop : SPL::BaseHeaderSimple {
  /// `strict` checks the marker bit and the range of the time code.
  bool Parse(const uint8_t* data, uint32_t size, bool strict);

  /// The time code in 100 ns, the unit of `picture_duration`.
  int64_t GetTime(int64_t picture_duration) const;

  uint8_t drop_frame_flag{};
  uint8_t time_code_hours{};
  uint8_t time_code_minutes{};
  uint8_t time_code_seconds{};
  uint8_t time_code_pictures{};
  uint8_t closed_gop{};
  uint8_t broken_link{};
};

struct VESPictureHdr : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);

  /// Writes one line to the parser log.
  void Dump() const;

  PictureType picture_coding_type{};
  uint16_t temporal_reference{};
  uint16_t vbv_delay{};
  uint8_t full_pel_forward_vector{};
  uint8_t full_pel_backward_vector{};
  uint8_t backward_f_code{};
  uint8_t forward_f_code{};
};

struct VESPictureCodingExt : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);

  uint8_t f_code[2][2]{};
  uint8_t intra_dc_precision{};
  uint8_t picture_structure{};
  uint8_t top_field_first{};
  uint8_t frame_pred_frame_dct{};
  uint8_t concealment_motion_vectors{};
  uint8_t q_scale_type{};
  uint8_t intra_vlc_format{};
  uint8_t alternate_scan{};
  uint8_t repeat_first_field{};
  uint8_t chroma_420_type{};
  uint8_t progressive_frame{};
  uint8_t composite_display_flag{};
  uint8_t v_axis{};
  uint8_t field_sequence{};
  uint8_t sub_carrier{};
  uint8_t burst_amplitude{};
  uint8_t sub_carrier_phase{};
};

struct VESHdrSeqDisplayExt : SPL::BaseHeaderSimple {
  /// `strict` checks the marker bit.
  bool Parse(const uint8_t* data, uint32_t size, bool strict);

  uint8_t video_format{};
  uint8_t colour_description{};
  uint8_t colour_primaries{};
  uint8_t transfer_characteristics{};
  uint8_t matrix_coefficients{};
  uint16_t display_horizontal_size{};
  uint16_t display_vertical_size{};
  uint8_t marker_bit{};
};

struct VESHdrUserData : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);
};

struct VESSliceHdr : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_VES
