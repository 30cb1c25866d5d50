// The AES3 channel-status block (AES3-2-2009), which the C bits of 192 frames carry for each channel, and what a
// receiver derives from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "bitstream/common/stream.h"

namespace bitstream {

/// Each byte with bits 0 and 7 exchanged, 1 and 6, and so on.
inline constexpr std::array<uint8_t, 256> kReversedBitOrder = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned bit = 0; bit < 8; ++bit) table[byte] |= static_cast<uint8_t>((byte >> bit & 1) << (7 - bit));
  }
  return table;
}();

/// The block's CRCC (byte 23) as it should be: a CRC-8 over bytes 0 to 22 with the polynomial x^8 + x^4 + x^3 + x^2
/// + 1 and the initial value 0xFF. Taken most significant bit first over bytes stored in arrival order, it equals
/// the CRCC that AES3 computes in transmission order.
uint8_t crc8_aes3(std::span<const uint8_t, 24> block);

enum AES3ImplementationLevel : uint32_t { kAes3Minimum, kAes3Standard, kAes3Enhanced };

/// "Minimum", "Standard", "Enhanced", or empty.
const char* AES3ImplementationLevelName(uint32_t level);

/// What the two forms share: the first two bits, and the block that a receiver has assembled.
///
/// A block holds its 192 bits in arrival order, the first in the most significant bit of byte 0. Fields are read
/// most significant bit first, so the first bit of each to arrive is its most significant one.
struct AES3ChannelStatus : SyntaxObject {
  static constexpr size_t kBlockSize = 24;
  static constexpr uint32_t kBlockBits = 8 * kBlockSize;
  using Block = std::array<uint8_t, kBlockSize>;

  uint8_t use_of_channel_status_block{};  ///< 1 professional, 0 consumer.
  uint8_t linear_PCM_identification{};    ///< 0 for linear PCM.

  // What Read derives. Where a block does not say, they keep what an earlier one said, and are 0 before any.
  bool decoded{};  ///< The block read last passed its checks.
  uint32_t derived_channels{};
  uint32_t derived_sample_rate{};  ///< In Hz.
  uint32_t derived_word_length{};  ///< In bits.

  // Kept by whoever assembles blocks, so that it reads only those that change.
  Block block{};
  Block previous_block{};
  bool has_previous{};  ///< `previous_block` holds a block.

  /// Clears `decoded` first.
  Result Read(BitstreamContext& context) override;
  void Syntax(Pass& s) override;
  bool operator==(const AES3ChannelStatus&) const = default;
};

/// The professional form. Read keeps the bytes that it read in `block`, and then decodes them.
struct AES3Professional : AES3ChannelStatus {
  static constexpr uint8_t kBytes0To5Unreliable = 0x08;  ///< In reliability_flags, bit 4 of byte 22.

  uint8_t encoded_audio_signal_pre_emphasis{};
  uint8_t lock_indication{};
  uint8_t sampling_frequency{};
  uint8_t channel_mode{};
  uint8_t user_bits_management{};
  uint8_t use_of_auxiliary_sample_bits{};
  uint8_t audio_sample_word_length{};
  uint8_t indication_of_alignment_level{};
  uint8_t multichannel_mode{};
  uint8_t multichannel_mode_number{};  ///< With multichannel_mode 1.
  uint8_t channel_number_defined{};    ///< With multichannel_mode 1.
  uint8_t channel_number_undefined{};  ///< With multichannel_mode 0.
  uint8_t digital_audio_reference_signal{};
  uint8_t sampling_frequency_enhanced{};
  uint8_t sampling_frequency_scaling_flag{};
  std::array<uint8_t, 4> alphanumeric_channel_origin_data{};
  std::array<uint8_t, 4> alphanumeric_channel_destination_data{};
  uint32_t local_sample_address_code{};
  uint32_t time_of_day_sample_address_code{};
  uint8_t reliability_flags{};
  uint8_t CRCC{};

  uint32_t implementation_level{};  ///< An `AES3ImplementationLevel`, from `block`.

  Result Read(BitstreamContext& context) override;
  void Syntax(Pass& s) override;
  bool operator==(const AES3Professional&) const = default;

  /// Derives the implementation level from `block` and the values from the fields, and checks the CRCC, which a
  /// block of the minimum level need not carry. `decoded` tells whether it passed.
  Result Decode();

  /// The block in hexadecimal as it is held and bit-reversed, then one line for each field that the level uses.
  /// Every line but the first starts with `prefix`.
  std::string ToText(const std::string& prefix) const;
};

/// The consumer form (IEC 60958-3), its first 40 bits. Nothing is derived from it.
struct AES3Consumer : AES3ChannelStatus {
  uint8_t copyright{};
  uint8_t linear_pcm_audio_mode{};
  uint8_t category_code{};
  uint8_t source_number{};
  uint8_t channel_number{};
  uint8_t sampling_frequency{};
  uint8_t clock_accuracy{};
  uint8_t word_length{};
  uint8_t original_sampling_frequency{};

  void Syntax(Pass& s) override;
  bool operator==(const AES3Consumer&) const = default;
};

}  // namespace bitstream
