// The frame header of MPEG audio, layers I to III (ISO/IEC 11172-3, 13818-3, and the MPEG-2.5 rates).
// Twin of bitstream/mpeg1a/headers.h: that one has MPEG-1's whole syntax, this one every version's rates.
#pragma once

#include <cstdint>

#include "spl/frame/header.h"

namespace SPL_AES {

enum class Version : uint32_t { kMpeg25, kReserved, kMpeg2, kMpeg1 };

enum class Layer : uint32_t { kReserved, kIII, kII, kI };

enum class Mode : uint32_t { kStereo, kJointStereo, kDualChannel, kSingleChannel };

constexpr bool IsSyncWord(const uint8_t* p) { return p[0] == 0xFF && p[1] >= 0xE0; }

struct AESHdr : SPL::BaseHeaderSimple {
  /// Free-format frames fail, since their header gives no length.
  bool Parse(const uint8_t* data, uint32_t size);

  /// Also true when either header is not valid. The bit rate, and stereo, joint stereo or dual channel, may change
  /// within a stream; the sampling rate, which the version and sampling_frequency give together, and the channel count
  /// may not.
  bool IsFormatChanged(const AESHdr& other) const;

  uint32_t GetChannelCount() const { return mode == Mode::kSingleChannel ? 1 : 2; }

  Version version{};
  Layer layer{};
  Mode mode{};
  uint8_t mode_extension{};
  uint8_t protection_bit{};
  uint8_t padding_bit{};
  uint8_t private_bit{};
  uint8_t copyright{};
  uint8_t original_home{};
  uint8_t emphasis{};  ///< The first of its two bits.
  uint8_t bitrate_index{};
  uint8_t sampling_frequency{};

  uint32_t bit_rate{};       ///< Bit/s.
  uint32_t sample_rate{};    ///< Hz.
  uint32_t frame_length{};   ///< Bytes, with the header and the padding.
  int64_t frame_duration{};  ///< 100 ns.
  uint32_t samples_per_frame{};
};

}  // namespace SPL_AES
