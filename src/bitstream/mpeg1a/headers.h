// The header of an MPEG-1 audio frame (ISO/IEC 11172-3, 2.4.1). The lower sampling rates of MPEG-2 are refused.
// Twin of spl/aes/header.h: that one reads every version's rates, this one MPEG-1's whole syntax and data.
#pragma once

#include <cstdint>

#include "bitstream/common/codec_pass.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

inline constexpr CodecSyntax kMpeg1aSyntax{
    .log_source = log_sources::kMpeg1aHeaders, .escaped = false, .bounded = true};

enum Mpeg1aLayer : uint32_t { kMpeg1aLayer1, kMpeg1aLayer2, kMpeg1aLayer3 };
enum Mpeg1aMode : uint8_t { kMpeg1aStereo, kMpeg1aJointStereo, kMpeg1aDualChannel, kMpeg1aSingleChannel };

struct mpeg1a_header {
  uint8_t ID{};
  uint8_t Layer{};           ///< As coded: 3 is Layer I.
  uint8_t protection_bit{};  ///< 0 where a CRC word follows.
  uint8_t bitrate_index{};
  uint8_t sampling_frequency{};
  uint8_t padding_bit{};
  uint8_t private_bit{};
  uint8_t mode{};  ///< An `Mpeg1aMode`.
  uint8_t mode_extension{};
  uint8_t copyright{};
  uint8_t original_home{};
  uint8_t emphasis{};

  // Derived by `mpeg1a_header_read`.
  uint32_t layer{};  ///< An `Mpeg1aLayer`.
  uint32_t sampling_rate{};
  uint32_t channel_count{};
  uint32_t bit_rate{};  ///< Bit/s; 0 in the free format.

  uint32_t FrameSamples() const { return layer == kMpeg1aLayer1 ? 384 : 1152; }
  /// Bytes; 0 in the free format.
  uint32_t FrameSize() const;
};

void mpeg1a_header_OP(CodecPass& s, mpeg1a_header* h);
CODEC_OPERATIONS(mpeg1a_header, kMpeg1aSyntax);

/// Clears the record, reads it and derives its values.
Result mpeg1a_header_read(BitstreamContext& context, mpeg1a_header* header);

}  // namespace bitstream
