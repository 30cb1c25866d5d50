#include "spl/aes/header.h"

#include "spl/frame/bit_reader.h"
#include "spl/frame/reference_time.h"
#include "standards/mpeg_audio.h"

namespace SPL_AES {
namespace {

constexpr uint32_t kHeaderSize = 4;

// Hz; 0 where the version or sampling_frequency is reserved. MPEG-2.5 quarters the MPEG-1 rates.
uint32_t SampleRateOf(Version version, uint32_t sampling_frequency) {
  using standards::mpeg_audio::kMpeg1SamplingRates;
  constexpr uint32_t kDivisors[] = {4, 0, 2, 1};
  const uint32_t divisor = kDivisors[static_cast<uint32_t>(version)];
  if (divisor == 0 || sampling_frequency >= kMpeg1SamplingRates.size()) return 0;
  return kMpeg1SamplingRates[sampling_frequency] / divisor;
}

// kbit/s; 0 for the reserved layer, the free format and the forbidden index.
uint32_t BitRateOf(Version version, Layer layer, uint32_t bitrate_index) {
  using namespace standards::mpeg_audio;
  const auto& table = version == Version::kMpeg1 ? kMpeg1BitRates : kLowSamplingRateBitRates;
  if (layer == Layer::kReserved || bitrate_index >= table[0].size()) return 0;
  return table[static_cast<uint32_t>(Layer::kI) - static_cast<uint32_t>(layer)][bitrate_index];
}

uint32_t SamplesPerFrame(Version version, Layer layer) {
  if (layer == Layer::kI) return 384;
  return layer == Layer::kIII && version != Version::kMpeg1 ? 576 : 1152;
}

}  // namespace

bool AESHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kHeaderSize || !IsSyncWord(data)) return false;
  SPL::BitstreamReader bits(data, kHeaderSize);
  bits.SkipBits(11);
  bits.Read(version, 2);
  bits.Read(layer, 2);
  protection_bit = bits.ReadBit();
  bitrate_index = bits.ReadBits(4);
  sampling_frequency = bits.ReadBits(2);
  padding_bit = bits.ReadBit();
  private_bit = bits.ReadBit();
  bits.Read(mode, 2);
  mode_extension = bits.ReadBits(2);
  copyright = bits.ReadBit();
  original_home = bits.ReadBit();
  emphasis = bits.ReadBit();

  bit_rate = BitRateOf(version, layer, bitrate_index) * 1000;
  sample_rate = SampleRateOf(version, sampling_frequency);
  if (bit_rate == 0 || sample_rate == 0) return false;

  samples_per_frame = SamplesPerFrame(version, layer);
  const uint32_t slot_size = layer == Layer::kI ? 4 : 1;
  frame_length = (samples_per_frame / 8 / slot_size * bit_rate / sample_rate + padding_bit) * slot_size;
  frame_duration = samples_per_frame * SPL::kUnitsPerSecond / sample_rate;
  return SetValid();
}

bool AESHdr::IsFormatChanged(const AESHdr& other) const {
  // A bit error in the ID bit of a Layer II frame mostly leaves its length as it was, since at most indices the bit
  // rates of ISO/IEC 13818-3's low sampling rates are half those of ISO/IEC 11172-3: only the rate then tells the
  // damaged frame from those that follow it.
  return !IsValid() || !other.IsValid() || copyright != other.copyright || original_home != other.original_home ||
         sample_rate != other.sample_rate || GetChannelCount() != other.GetChannelCount() ||
         protection_bit != other.protection_bit || layer != other.layer;
}

}  // namespace SPL_AES
