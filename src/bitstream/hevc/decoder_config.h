// The HEVCDecoderConfigurationRecord, "hvcC" (ISO/IEC 14496-15, 8.3.3.1).
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/hevc/headers.h"

namespace bitstream {

/// The NAL units themselves live in an `hevc_headers`.
struct hevc_decoder_config {
  /// Every parameter set and one SEI NAL unit.
  static constexpr size_t kMaxUnits =
      HEVC_VIDEO_PARAMETER_SET_COUNT + HEVC_SEQ_PARAMETER_SET_COUNT + HEVC_PIC_PARAMETER_SET_COUNT + 1;

  uint8_t general_profile_space{};
  uint8_t general_tier_flag{};
  uint8_t general_profile_idc{};
  uint32_t general_profile_compatibility_flags{};
  uint64_t general_constraint_indicator_flags{};  ///< 48 bits.
  uint8_t general_level_idc{};
  uint16_t min_spatial_segmentation_idc{};
  uint8_t parallelismType{};
  uint8_t chromaFormat{};
  uint8_t bitDepthLumaMinus8{};
  uint8_t bitDepthChromaMinus8{};
  uint16_t avgFrameRate{};  ///< Frames in 256 seconds.
  uint8_t constantFrameRate{};
  uint8_t numTemporalLayers{};
  uint8_t temporalIdNested{};
  uint8_t lengthSizeMinusOne{};
  uint8_t numOfArrays{};
  std::array<uint8_t, 256> array_completeness{};
  std::array<uint8_t, 256> NAL_unit_type{};
  std::array<uint16_t, 256> numNalus{};

  // For each unit, counted across the arrays: set by the build and by the measuring pass, not by a read.
  std::array<uint8_t, kMaxUnits> nalu_id{};
  std::array<uint16_t, kMaxUnits> nalUnitLength{};

  uint8_t valid{};  ///< Built, or read to its end.
};

/// A read replaces all that the store holds. A measuring pass builds the record first, and must precede a write; it
/// gives `kBadData` for a unit of more than 65535 bytes.
void hevc_decoder_config_OP(CodecPass& s, hevc_decoder_config* c, hevc_headers* h);
CODEC_OPERATIONS(hevc_decoder_config, kHevcRawSyntax);
inline constexpr auto& hevc_decoder_config_size = hevc_decoder_config_OP_SIZE;
inline constexpr auto& hevc_decoder_config_write = hevc_decoder_config_OP_WRITE;

/// Reads, and gives the record's frame rate to an active SPS that states none.
Result hevc_decoder_config_read(BitstreamContext& context, hevc_decoder_config* config, hevc_headers* store);

/// Takes profile, tier, level and sample format from the active sets, and lists all stored sets and the prefix SEI
/// messages. The other fields stay as they are.
Result hevc_decoder_config_build(hevc_decoder_config* config, const hevc_headers* store);

}  // namespace bitstream
