// The header that starts each PES payload of AES3 audio (SMPTE ST 302M).
// Twin of bitstream/aes3/st302_access_unit.h: that one unpacks the whole access unit, this one reads the header
// alone, for the stream's format and duration.
#pragma once

#include <cstdint>

#include "spl/frame/header.h"

namespace SPL_AES3 {

inline constexpr uint32_t kSampleRate = 48000;

struct AES3Hdr : SPL::BaseHeaderSimple {
  static constexpr uint32_t kSize = 4;

  bool Parse(const uint8_t* data, uint32_t size);

  /// Also true when either header is not valid.
  bool IsFormatChanged(const AES3Hdr& other) const;

  uint16_t audio_packet_size{};
  uint8_t number_channels{};
  uint8_t channel_identification{};
  uint8_t bits_per_sample_code{};
  uint8_t alignment_bits{};

  uint8_t channel_count{};
  uint8_t bits_per_sample{};
  int64_t duration{};  ///< 100 ns.
};

}  // namespace SPL_AES3
