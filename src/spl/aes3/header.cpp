/*
 * Reads the four-byte header in front of a packet of AES3 audio and derives channel count, sample
 * size and duration from its codes.
 */
#include "spl/aes3/header.h"

#include "spl/frame/bit_reader.h"
#include "spl/frame/reference_time.h"

namespace SPL_AES3 {
namespace {

constexpr uint8_t kReservedSampleSize = 3;
constexpr int kSubframeBits = 4;  // V, U, C and F travel with each sample.

}  // namespace

bool AES3Hdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kSize) return false;
  SPL::BitstreamReader bits(data, kSize);
  audio_packet_size = bits.ReadBits(16);
  number_channels = bits.ReadBits(2);
  channel_identification = bits.ReadBits(8);
  bits_per_sample_code = bits.ReadBits(2);
  alignment_bits = bits.ReadBits(4);
  if (audio_packet_size == 0 || alignment_bits != 0 || bits_per_sample_code == kReservedSampleSize) return false;

  // The two-bit codes give 2, 4, 6 or 8 channels and, with code 3 rejected above, 16, 20 or 24
  // bits.
  channel_count = 2 + 2 * number_channels;
  bits_per_sample = 16 + 4 * bits_per_sample_code;
  // For 1200 bytes of 16-bit stereo, 1200 * 8 / (2 * 20) = 240 sample pairs, which last 5 ms, or
  // 50000 units.
  duration =
      audio_packet_size * SPL::kUnitsPerSecond / channel_count / kSampleRate / (bits_per_sample + kSubframeBits) * 8;
  return SetValid();
}

// The packet size is not compared, so packets of varying length still count as one format.
bool AES3Hdr::IsFormatChanged(const AES3Hdr& other) const {
  return !IsValid() || !other.IsValid() || number_channels != other.number_channels ||
         bits_per_sample_code != other.bits_per_sample_code;
}

}  // namespace SPL_AES3
