// The header of an ADTS frame (ISO/IEC 13818-7, 6.2; ISO/IEC 14496-3, 1.A.2.2).
// Twin of bitstream/aac/adts.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <cstdint>

#include "spl/frame/bit_writer.h"
#include "spl/frame/header.h"

namespace SPL_AAC {

constexpr bool IsAdtsSyncWord(const uint8_t* p) { return p[0] == 0xFF && p[1] >= 0xF0; }

struct AACHdr : SPL::BaseHeaderSimple {
  /// Bytes, without error protection.
  static constexpr uint32_t kSize = 7;

  bool Parse(const uint8_t* data, uint32_t size);
  /// Writes `kSize` bytes. A channel_configuration of 8, eight channels, is written as 7, and one above 8 as 0.
  void Write(SPL::BitstreamWriter& bits) const;

  /// Bytes before the first raw data block.
  uint32_t GetHeaderSize() const;

  /// Also true when either header is not valid.
  bool IsFormatChanged(const AACHdr& other) const;

  /// Sets sampling_frequency_index and channel_configuration from the sample rate and the channel count.
  void UpdateIndices();

  /// An empty mono frame of AAC LC.
  void SetDefaults();

  uint32_t ID{};  ///< 0 MPEG-4, 1 MPEG-2.
  uint8_t layer{};
  uint8_t protection_absent{};
  uint32_t profile{};  ///< The audio object type minus 1.
  uint8_t sampling_frequency_index{};
  uint8_t private_bit{};
  uint8_t channel_configuration{};
  uint8_t original_copy{};
  uint8_t home{};
  uint8_t copyright_identification_bit{};
  uint8_t copyright_identification_start{};
  uint16_t aac_frame_length{};  ///< Bytes, with the header.
  uint16_t adts_buffer_fullness{};
  uint8_t number_of_raw_data_blocks_in_frame{};  ///< One less than their count.

  uint32_t sample_rate{};    ///< Hz.
  uint8_t channel_count{};   ///< 0 when a program_config_element in the frame gives it.
  int64_t frame_duration{};  ///< 100 ns.
  uint32_t samples_per_frame{};
};

}  // namespace SPL_AAC
