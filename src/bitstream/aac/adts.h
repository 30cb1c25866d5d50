// The header of an ADTS frame (ISO/IEC 14496-3, 1.A.2.2), and the building of such frames.
// Twin of spl/aac/adts_header.h: that one reads what the demultiplexer needs, this one the whole syntax to print and
// write.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/aac/audio_specific_config.h"

namespace bitstream {

/// The first 16 bits of a frame: the sync word and the layer.
inline constexpr uint16_t kAdtsSyncMask = 0xFFF6;
inline constexpr uint16_t kAdtsSync = 0xFFF0;
inline constexpr size_t kAdtsMinHeaderSize = 7;

/// No CRC word is ever computed or compared.
struct adts_header {
  uint8_t ID{};  ///< 0 for MPEG-4, 1 for MPEG-2.
  uint8_t layer{};
  uint8_t protection_absent{};
  uint8_t profile{};
  uint8_t sampling_frequency_index{};
  uint8_t private_bit{};
  uint8_t channel_configuration{};
  uint8_t original_copy{};
  uint8_t home{};
  uint8_t copyright_identification_bit{};
  uint8_t copyright_identification_start{};
  uint16_t aac_frame_length{};
  uint16_t adts_buffer_fullness{};
  uint8_t number_of_raw_data_blocks_in_frame{};  ///< Less one.
  uint16_t crc_check{};
  std::array<uint16_t, 3> raw_data_block_position{};  ///< Of blocks 1 to 3, in bytes from the start of block 0.
  std::array<uint16_t, 4> raw_data_block_crc_check{};

  // Derived by a read; 0 where unknown.
  uint32_t object_type{};
  uint32_t sampling_rate{};
  uint32_t channel_count{};
  /// Bytes without the CRC word, in a protected frame of several blocks. The last block runs to the end of the data.
  std::array<uint64_t, 4> raw_data_block_length{};
  uint64_t header_size{};  ///< Bytes from the context's beginning to block 0.
};

void adts_fixed_header_OP(CodecPass& s, adts_header* h);
CODEC_OPERATIONS(adts_fixed_header, kAacSyntax);

void adts_variable_header_OP(CodecPass& s, adts_header* h);
CODEC_OPERATIONS(adts_variable_header, kAacSyntax);

/// Of a frame with several blocks. A read refuses positions that leave a block or its CRC word outside the data.
void adts_header_error_check_OP(CodecPass& s, adts_header* h);
CODEC_OPERATIONS(adts_header_error_check, kAacSyntax);

/// All up to block 0. With channel configuration 0 a read also looks ahead for a program config element.
void adts_header_OP(CodecPass& s, adts_header* h);
CODEC_OPERATIONS(adts_header, kAacSyntax);

/// Clears the record, reads it and derives its values. `kBadData` also when the rate or object type is not defined.
Result adts_header_read(BitstreamContext& context, adts_header* header);
inline constexpr auto adts_header_size = adts_header_OP_SIZE;
inline constexpr auto adts_header_write = adts_header_OP_WRITE;

/// The CRC word behind a block, if the frame is protected.
void adts_raw_data_block_error_check_OP(CodecPass& s, adts_header* h, size_t block);
CODEC_OPERATIONS(adts_raw_data_block_error_check, kAacSyntax);
inline constexpr auto adts_raw_data_block_error_check_read = adts_raw_data_block_error_check_OP_READ;
inline constexpr auto adts_raw_data_block_error_check_size = adts_raw_data_block_error_check_OP_SIZE;
inline constexpr auto adts_raw_data_block_error_check_write = adts_raw_data_block_error_check_OP_WRITE;

/// Reads the program config element with which the block at the cursor begins. Without one the record stays as it is.
Result PeekProgramConfig(BitstreamContext context, program_config_element* element);

/// Replaces `frame` with the ADTS frame of one raw data block. Where ADTS cannot express the length, the sampling
/// frequency or the channel configuration, empties it and gives `kBadData`.
Result adts_frame_write(std::vector<uint8_t>& frame, const audio_specific_config& config,
                        std::span<const uint8_t> payload);

}  // namespace bitstream
