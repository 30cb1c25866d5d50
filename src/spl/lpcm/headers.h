// The headers that start each PES payload of linear PCM on a DVD and on a Blu-ray disc (HDMV).
#pragma once

#include <cstdint>

#include "spl/frame/header.h"

namespace SPL_LPCM {

/// DVD-Video; it follows the sub-stream id.
struct LPCMHdr : SPL::BaseHeaderSimple {
  static constexpr uint32_t kSize = 6;

  bool Parse(const uint8_t* data, uint32_t size);

  /// The format is within a DVD's bit rate, and the first access unit within a pack.
  bool IsPlausible() const;

  /// False when either header is not valid.
  bool IsSameFormat(const LPCMHdr& other) const;

  uint8_t number_of_frame_headers{};
  uint16_t first_access_unit_pointer{};
  uint8_t audio_emphasis_flag{};
  uint8_t audio_mute_flag{};
  uint8_t audio_frame_number{};
  uint8_t quantization_word_length{};
  uint8_t audio_sampling_frequency{};
  uint8_t number_of_audio_channels{};  ///< One less than the count.
  uint8_t dynamic_range_control{};

  uint8_t channel_count{};
  uint32_t sample_rate{};  ///< Hz.
  uint8_t bits_per_sample{};
  uint32_t duration{};  ///< 100 ns.
};

struct LPCMHDMVHdr : SPL::BaseHeaderSimple {
  static constexpr uint32_t kSize = 4;

  bool Parse(const uint8_t* data, uint32_t size);

  uint16_t audio_data_payload_size{};
  uint8_t channel_assignment{};
  uint8_t sampling_frequency{};
  uint8_t bits_per_sample_code{};
  uint8_t start_flag{};

  uint8_t channel_count{};  ///< As coded: an odd count is filled up with a silent channel.
  uint32_t sample_rate{};   ///< Hz.
  uint32_t bits_per_sample{};
  int64_t duration{};  ///< 100 ns.
};

}  // namespace SPL_LPCM
