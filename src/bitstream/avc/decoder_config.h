// The AVCDecoderConfigurationRecord, "avcC" (ISO/IEC 14496-15, 5.2.4.1).
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/avc/headers.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

/// The parameter sets themselves live in an `avc_headers`. Only the build fills the lists of their identifiers.
struct avc_decoder_config {
  uint8_t AVCProfileIndication{};
  uint8_t profile_compatibility{};
  uint8_t AVCLevelIndication{};
  uint8_t lengthSizeMinusOne{};
  uint8_t numOfSequenceParameterSets{};
  uint8_t numOfPictureParameterSets{};
  uint8_t chroma_format{};
  uint8_t bit_depth_luma_minus8{};
  uint8_t bit_depth_chroma_minus8{};
  uint8_t numOfSequenceParameterSetExt{};
  std::array<uint32_t, AVC_SEQ_PARAMETER_SET_COUNT> sps_id{};
  std::array<uint16_t, AVC_SEQ_PARAMETER_SET_COUNT> sequenceParameterSetLength{};
  std::array<uint32_t, AVC_PIC_PARAMETER_SET_COUNT> pps_id{};
  std::array<uint16_t, AVC_PIC_PARAMETER_SET_COUNT> pictureParameterSetLength{};
  std::array<uint32_t, AVC_SEQ_PARAMETER_SET_COUNT> sps_ext_id{};
  std::array<uint16_t, AVC_SEQ_PARAMETER_SET_COUNT> sequenceParameterSetExtLength{};
  uint8_t complete{};  ///< Built, or read to its end; a High profile record may stop before `chroma_format`.
};

inline constexpr CodecSyntax kAvcDecoderConfigSyntax{log_sources::kAvcDecoderConfig, false};

/// A read replaces all that the store holds. A measuring pass builds the record first, and must precede a write.
void decoder_config_OP(CodecPass& s, avc_decoder_config* c, avc_headers* h);
CODEC_OPERATIONS(decoder_config, kAvcDecoderConfigSyntax);

/// Reads, and gives `kInconsistent` when the record's profile, level or flags do not cover its sequence parameter sets.
Result avc_decoder_config_read(BitstreamContext& context, avc_decoder_config* config, avc_headers* store);

/// Describes all the stored sets, keeping only `lengthSizeMinusOne`. `kNullArgument` without a sequence parameter set,
/// `kBadData` for more sets than the record can count.
Result avc_decoder_config_build(avc_decoder_config* config, const avc_headers* store);

}  // namespace bitstream
