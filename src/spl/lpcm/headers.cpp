/*
 * Decodes the fixed headers in front of DVD and Blu-ray linear PCM and turns their codes into
 * channels, Hz, bits and a duration. Both Parse methods check the size, read the fields in bit
 * order, look the codes up in tables that hold 0 for reserved ones, and succeed only when no
 * lookup gave 0. IsPlausible and IsSameFormat work on these derived values, so they need a
 * successful Parse first.
 */
#include "spl/lpcm/headers.h"

#include <array>

#include "spl/frame/bit_reader.h"
#include "spl/frame/reference_time.h"

namespace SPL_LPCM {
namespace {

// By their codes; 0 where a code is reserved.
constexpr std::array<uint32_t, 4> kDvdSampleRates = {48000, 96000};
constexpr std::array<uint8_t, 4> kDvdSampleSizes = {16, 20, 24};
constexpr std::array<uint8_t, 16> kHdmvChannels = {0, 2, 2, 2, 4, 4, 4, 4, 6, 6, 8, 8};
constexpr std::array<uint32_t, 16> kHdmvSampleRates = {0, 48000, 0, 0, 96000, 192000};
constexpr std::array<uint8_t, 4> kHdmvSampleSizes = {0, 16, 20, 24};

// One frame lasts 1/600 s, 80 samples at 48 kHz; the division truncates to 16,666 units of 100 ns.
constexpr uint32_t kDvdFrameDuration = SPL::kUnitsPerSecond / 600;
constexpr uint32_t kDvdMaxBitsAt96kHz = 64;  // Of one sample of all channels: 6.144 Mbit/s.
constexpr uint32_t kDvdMaxPayloadBits = 2010 * 8;
constexpr uint16_t kDvdFirstPointer = 4;  // The byte behind the header.

}  // namespace

bool LPCMHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kSize) return false;
  SPL::BitstreamReader bits(data, kSize);
  number_of_frame_headers = bits.ReadBits(8);
  first_access_unit_pointer = bits.ReadBits(16);
  audio_emphasis_flag = bits.ReadBit();
  audio_mute_flag = bits.ReadBit();
  if (bits.ReadBit()) return false;  // reserved
  audio_frame_number = bits.ReadBits(5);
  quantization_word_length = bits.ReadBits(2);
  audio_sampling_frequency = bits.ReadBits(2);
  bits.SkipBits(1);
  number_of_audio_channels = bits.ReadBits(3);
  dynamic_range_control = bits.ReadBits(8);

  channel_count = number_of_audio_channels + 1;
  sample_rate = kDvdSampleRates[audio_sampling_frequency];
  bits_per_sample = kDvdSampleSizes[quantization_word_length];
  duration = number_of_frame_headers * kDvdFrameDuration;
  return SetValid(sample_rate != 0 && bits_per_sample != 0);
}

bool LPCMHdr::IsPlausible() const {
  if (!IsValid()) return false;
  const uint32_t sample_bits = bits_per_sample * channel_count;
  // At 96 kHz, 24-bit stereo takes 48 bits and passes, while three such channels take 72 and fail.
  if (sample_rate == 96000 && sample_bits > kDvdMaxBitsAt96kHz) return false;
  // For 16-bit stereo, 16080 / 32 gives 502 samples, already even, and 502 * 32 / 8 makes 2008 the
  // first pointer that is refused. A valid header has no zero size, so the division is defined.
  const uint32_t samples = kDvdMaxPayloadBits / sample_bits & ~1u;  // They are packed in pairs.
  return first_access_unit_pointer >= kDvdFirstPointer && first_access_unit_pointer < samples * sample_bits / 8;
}

bool LPCMHdr::IsSameFormat(const LPCMHdr& other) const {
  return IsValid() && other.IsValid() && channel_count == other.channel_count && sample_rate == other.sample_rate &&
         bits_per_sample == other.bits_per_sample;
}

bool LPCMHDMVHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kSize) return false;
  SPL::BitstreamReader bits(data, kSize);
  audio_data_payload_size = bits.ReadBits(16);
  channel_assignment = bits.ReadBits(4);
  sampling_frequency = bits.ReadBits(4);
  bits_per_sample_code = bits.ReadBits(2);
  start_flag = bits.ReadBit();

  channel_count = kHdmvChannels[channel_assignment];
  sample_rate = kHdmvSampleRates[sampling_frequency];
  bits_per_sample = kHdmvSampleSizes[bits_per_sample_code];
  // Reserved codes must leave here, as all three values are used in the divisions below.
  if (channel_count == 0 || sample_rate == 0 || bits_per_sample == 0) return false;
  const uint32_t bytes_per_sample = (bits_per_sample + 7) / 8;
  // The product comes first so that the divisions lose little: 960 bytes of 16-bit stereo at 48
  // kHz give 50,000 units, or 5 ms.
  duration = audio_data_payload_size * SPL::kUnitsPerSecond / bytes_per_sample / channel_count / sample_rate;
  return SetValid();
}

}  // namespace SPL_LPCM
